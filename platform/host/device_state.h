#pragma once
#include "platform/host/user_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The emulated handheld keeps its state (registry, display, LEDs, the sockets
// of its windows and a journal of changes) in one folder per user:
// $ZANDROVEL_DEVICE_DIR when set, else $XDG_CONFIG_HOME/zandrovel/device, else
// ~/.config/zandrovel/device. The folder is made on first use, readable by the
// user only. Empty when there is no usable folder.
std::string DeviceDir();

// A file in the device folder, or empty when there is no device folder.
std::string DeviceFile(const std::string& name);

// Holds the device lock, which serialises the device's files between
// processes and threads. Shared for reading, exclusive for changing.
class DeviceLock {
public:
    explicit DeviceLock(bool exclusive);

private:
    UserFileLock lock_;
};

// Whole-file helpers for the device's small text files, for callers that hold
// the device lock. A file that is missing, cannot be read or is not a regular
// file reads as nothing; the write replaces the file whole, as WriteUserFile
// does, and refuses (false) where that refuses.
std::optional<std::string> ReadDeviceFile(const std::string& path);
bool WriteDeviceFile(const std::string& path, const std::string& contents);

// Every change of device state is journalled with the tick count and the
// process, so that one can tell afterwards which LED was on and for how long.
struct DeviceJournalEntry {
    uint32_t Ticks = 0;
    int Pid = 0;
    std::string Subject;
    std::string Value;
};

void AppendDeviceJournal(uint32_t ticks, const std::string& subject, const std::string& value);
std::vector<DeviceJournalEntry> ReadDeviceJournal();
