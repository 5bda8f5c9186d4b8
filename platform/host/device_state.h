#pragma once
#include "platform/host/user_file.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The emulated handheld keeps its state (registry, display, LEDs, the sockets
// of its windows and a journal of changes) in one folder per user:
// $ZANDROVEL_DEVICE_DIR when set, else $XDG_CONFIG_HOME/zandrovel/device, else
// ~/.config/zandrovel/device. The folder is made on first use, readable by
// the user only, and looked at again now and then, not at every use (made
// again when it went). Empty when there is no usable folder: one of another
// user, one that other users may write, a file or one that cannot be made
// (reported once, in one line that says what follows).
std::string DeviceDir();

// The key under which the windows' service reports that later starts cannot
// reach this copy; an unusable device folder's own line says that already.
inline constexpr const char* UnreachableWindowsReportKey = "window socket";

// Looks at the device folder at once when it went since the last look
// (removed or moved away), which makes it again and says so once: a file of
// the folder that cannot be found or made for want of the folder then tells
// nothing of its own. True when the folder is back, to try once more.
bool DeviceFolderMadeAgain();

// A file in the device folder, or empty when there is no device folder.
std::string DeviceFile(const std::string& name);

// How long a wait for the device lock goes on, before a termination signal,
// while another process keeps it (a copy stopped while it held it).
enum class DevicePatience {
    UntilTheEnd, // as long as it takes
    Start,       // StartDeviceWait: a start then leaves the device alone
    // BriefDeviceWait, for what the game's thread changes while it plays: it
    // never stands still for another process. Once one such wait was given
    // up, the next ones only try, until the lock is had again.
    Brief,
};
inline constexpr std::chrono::milliseconds StartDeviceWait{2000};
inline constexpr std::chrono::milliseconds BriefDeviceWait{100};

// Holds the device lock, which serialises the device's files between
// processes and threads. Shared for reading, exclusive for changing; a lock
// taken while this thread holds one already is part of the outer one (and
// makes it exclusive when asked to). The wait sleeps, ends as Patience says,
// and once a termination signal has come it ends at DeviceEndingWait after
// the signal should another process keep the lock that long: the caller must
// then change nothing.
class DeviceLock {
public:
    explicit DeviceLock(bool exclusive, DevicePatience patience = DevicePatience::UntilTheEnd);
    ~DeviceLock();
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // False only when the wait ended without the lock.
    bool Taken() const { return taken_; }

private:
    bool taken_ = false;
};

// A lock file of the device folder for flock: a regular file of its own (one
// link), made when missing and never followed through a symbolic link. When
// the file cannot serve (a folder, a link, a named pipe), that is reported
// once and the folder Instead is locked in its place. -1 when neither opens.
int OpenDeviceLockFile(const std::string& path, const std::string& instead);

// The files the program makes in the device folder are its own: a symbolic
// link under their name, or a second name (a hard link) of a file that may
// be kept anywhere, is reported once and taken as missing, and a write
// replaces the link with a file, leaving the file it names alone. The
// registry, which the user may keep elsewhere, is read and written through a
// symbolic link; one with a second name, which a change would part from it,
// is left as it is.
enum class DeviceFileLinks { Refused, Followed };

// Says once that Path, where the program keeps a file of its own, is a
// symbolic link, which is not followed; Instead says what is done.
void ReportDeviceLink(const std::string& path, const std::string& instead);

// A record, the display or the LEDs is a few lines; a file larger than this
// is not one of them.
inline constexpr size_t DeviceFileLimit = 4096;

// Reads a device file without blocking and never more than Limit bytes. A
// file that cannot be read or is not a regular file is reported once and
// reads as Unreadable or NotRegular; one that is larger, or has a second
// name, as Missing when the program makes it (Refused) and as Unreadable
// otherwise. The caller holds the lock.
UserFileText ReadDeviceText(const std::string& path, size_t limit, DeviceFileLinks links);

// The text of a small device file the program makes (within DeviceFileLimit,
// never through a link), or nothing when it is missing or cannot be read.
std::optional<std::string> ReadDeviceFile(const std::string& path);

// Replaces a small device file the program makes (a link or a second name in
// its place gives way to a file of its own) as WriteUserFile does, and
// refuses (false) where that refuses; the caller holds the lock.
bool WriteDeviceFile(const std::string& path, const std::string& contents, FileSync sync = FileSync::Synced);

// Every change of device state is journalled with the tick count and the
// process, so that one can tell afterwards which LED was on and for how long.
// A line is only shown, so it waits for the lock briefly at most.
struct DeviceJournalEntry {
    uint32_t Ticks = 0;
    int Pid = 0;
    std::string Subject;
    std::string Value;
};

// Beyond this the journal starts afresh, keeping the older lines as
// journal.txt.old, so that a long game does not fill the disk with
// vibration pulses.
inline constexpr off_t DeviceJournalLimit = 1 << 20;

void AppendDeviceJournal(uint32_t ticks, const std::string& subject, const std::string& value);
std::vector<DeviceJournalEntry> ReadDeviceJournal();
