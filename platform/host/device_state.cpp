#include "platform/host/device_state.h"

#include "platform/host/error_report.h"
#include "platform/host/lock_wait.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The journal grows past its limit by one line at most.
constexpr size_t JournalReadLimit = 2 * DeviceJournalLimit;

constexpr mode_t DeviceFileMode = 0600;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One problem, one line, which tells what follows from it.
void ReportNoDeviceFolder(const std::string& key, const std::string& problem)
{
    ReportErrorOnce(key, problem + "; the device is left as it is and a second copy can run beside this one",
                    {UnreachableWindowsReportKey});
}

void ReportUnusableFolder(const std::string& path, const std::string& problem)
{
    ReportNoDeviceFolder(path, path + ": " + problem);
}

// Makes every missing folder of Path; new folders are the user's only.
bool MakeFolders(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// Another user, or anyone who may write in it, could put files and links of
// their own among the device's.
bool IsOwnFolder(const std::string& path, const struct stat& info)
{
    if (!S_ISDIR(info.st_mode)) {
        ReportUnusableFolder(path, "not a folder, so it cannot be the device folder");
        return false;
    }
    if (info.st_uid == geteuid() && (info.st_mode & 022) == 0)
        return true;
    ReportUnusableFolder(path, "the device folder is another user's or others may write in it, so it is not used");
    return false;
}

void Report(const std::string& path, const std::string& problem)
{
    ReportErrorOnce(path, path + ": " + problem);
}

// This process's hold of the device lock: one flock however deep the nesting.
struct HeldDeviceLock {
    std::recursive_mutex Threads;
    int Depth = 0;
    int Fd = -1;
    bool Exclusive = false;
    bool Taken = false;
    bool BriefGivenUp = false;
};

HeldDeviceLock& Held()
{
    static HeldDeviceLock held;
    return held;
}

// When a wait of Patience for another process gives up; nothing for one as long as it takes.
std::optional<std::chrono::steady_clock::time_point> GiveUpTime(DevicePatience patience, bool briefGivenUp)
{
    const auto now = std::chrono::steady_clock::now();
    switch (patience) {
    case DevicePatience::Start: return now + StartDeviceWait;
    case DevicePatience::Brief: return briefGivenUp ? now : now + BriefDeviceWait;
    case DevicePatience::UntilTheEnd: break;
    }
    return std::nullopt;
}

int OpenForReading(const std::string& path, DeviceFileLinks links)
{
    const int noFollow = links == DeviceFileLinks::Refused ? O_NOFOLLOW : 0;
    int fd = -1;
    do
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
    while (fd < 0 && errno == EINTR);
    return fd;
}

constexpr const char* TakenAsMissing = "it is taken as missing and replaced by a file of its own";

void ReportLink(const std::string& path)
{
    ReportDeviceLink(path, TakenAsMissing);
}

// A second name may be that of a file kept anywhere: what is written to it
// lands there.
bool IsSecondName(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink > 1;
}

void ReportSecondName(const std::string& path, const std::string& instead)
{
    Report(path, "a second name (a hard link) of a file that may be kept elsewhere, which is not written through; " +
                     instead);
}

// Frees the name of a file the program makes from a link in its place, so
// that the write makes a file of its own; the file the link names is left
// alone. Info is what stands under the name afterwards (no mode when
// nothing); false when the link cannot be removed.
bool FreeFromLinks(const std::string& path, struct stat& info)
{
    if (lstat(path.c_str(), &info) != 0) {
        info = {};
        return true;
    }
    const bool symbolic = S_ISLNK(info.st_mode);
    if (!symbolic && !IsSecondName(info))
        return true;
    if (symbolic)
        ReportLink(path);
    else
        ReportSecondName(path, TakenAsMissing);
    info = {};
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

// False, with the reason told once, when the regular file open at Fd is not
// to be read as the device's: a file the program makes that is not its own
// or too large to be one is taken as missing; the registry, which the user
// keeps, is left alone where a change would part it from its other name.
bool MayRead(int fd, const std::string& path, size_t limit, DeviceFileLinks links)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return true; // the read tells
    const bool own = links == DeviceFileLinks::Refused;
    if (IsSecondName(info)) {
        ReportSecondName(path, own ? TakenAsMissing : "it is left as it is");
        return false;
    }
    if (own && static_cast<uintmax_t>(info.st_size) > limit) {
        Report(path, "larger than " + std::to_string(limit) + " bytes, so not the device's; " + TakenAsMissing);
        return false;
    }
    return true;
}

// Where the device folder is, or empty when nothing names one.
std::string DeviceFolderPath()
{
    std::string dir = EnvValue("ZANDROVEL_DEVICE_DIR");
    if (dir.empty()) {
        std::string config = EnvValue("XDG_CONFIG_HOME");
        if (config.empty() || config[0] != '/') {
            const std::string home = EnvValue("HOME");
            if (home.empty()) {
                ReportNoDeviceFolder("HOME", "no device folder, as neither ZANDROVEL_DEVICE_DIR nor HOME is set");
                return {};
            }
            config = home + "/.config";
        }
        dir = config + "/zandrovel/device";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Makes the folder when it is missing; true when it is there and usable.
// One that was there at the last look went while the program ran.
bool LookAtFolder(const std::string& dir, bool wasThere)
{
    struct stat info {};
    if (stat(dir.c_str(), &info) == 0)
        return IsOwnFolder(dir, info);
    if (errno != ENOENT || !MakeFolders(dir) || stat(dir.c_str(), &info) != 0) {
        ReportUnusableFolder(dir, std::string("the device folder cannot be made (") + std::strerror(errno) + ")");
        return false;
    }
    if (wasThere)
        ReportErrorOnce(dir + " went", dir + ": the device folder was removed or moved away while the game ran; it is "
                                             "made again, and later starts find this copy there");
    return IsOwnFolder(dir, info);
}

// The device folder is used at every file of every change, and looked at
// (made again when it went, given up when others may now write in it) once
// in this long, for the path it was found at.
constexpr auto FolderLookLasts = std::chrono::milliseconds(100);

struct LastFolderLook {
    std::mutex Lock;
    std::string Folder; // found usable at the last look, else empty
    std::chrono::steady_clock::time_point Until;
};

LastFolderLook& LastLook()
{
    static LastFolderLook last;
    return last;
}

} // namespace

void ReportDeviceLink(const std::string& path, const std::string& instead)
{
    Report(path, "a symbolic link, which is not followed; " + instead);
}

std::string DeviceDir()
{
    const std::string dir = DeviceFolderPath();
    if (dir.empty())
        return {};
    LastFolderLook& last = LastLook();
    const auto now = std::chrono::steady_clock::now();
    {
        const std::lock_guard hold(last.Lock);
        if (last.Folder == dir && now < last.Until)
            return dir;
    }
    bool wasThere = false;
    {
        const std::lock_guard hold(last.Lock);
        wasThere = last.Folder == dir;
    }
    const bool usable = LookAtFolder(dir, wasThere);
    const std::lock_guard hold(last.Lock);
    last.Folder = usable ? dir : std::string();
    last.Until = now + FolderLookLasts;
    return usable ? dir : std::string();
}

bool DeviceFolderMadeAgain()
{
    LastFolderLook& last = LastLook();
    std::string folder;
    {
        const std::lock_guard hold(last.Lock);
        folder = last.Folder;
    }
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) == 0)
        return false;
    {
        const std::lock_guard hold(last.Lock);
        last.Until = {};
    }
    return DeviceDir() == folder;
}

std::string DeviceFile(const std::string& name)
{
    const std::string dir = DeviceDir();
    return dir.empty() ? std::string() : dir + "/" + name;
}

int OpenDeviceLockFile(const std::string& path, const std::string& instead)
{
    if (path.empty())
        return -1;
    const auto openToWrite = [&] {
        return open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, DeviceFileMode);
    };
    int fd = openToWrite();
    if (fd < 0 && errno == ENOENT && DeviceFolderMadeAgain())
        fd = openToWrite();
    if (fd < 0 && errno == EACCES) // a read-only lock file still locks
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    // A second name would let another of the device's locks share its file.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1)
        return fd;
    if (fd >= 0)
        close(fd);
    Report(path, "not a lock file of its own (a link, a folder or a file of another kind); " +
                     (instead.empty() ? std::string("nothing is locked") : instead + " is locked instead"));
    return instead.empty() ? -1 : open(instead.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DeviceLock::DeviceLock(bool exclusive, DevicePatience patience)
{
    HeldDeviceLock& held = Held();
    held.Threads.lock();
    const auto giveUpAt = GiveUpTime(patience, held.BriefGivenUp);
    const auto wait = [&](int operation) {
        const bool taken = WaitForLock(held.Fd, operation, DeviceEndingWait, giveUpAt);
        if (taken || patience == DevicePatience::Brief)
            held.BriefGivenUp = !taken;
        return taken;
    };
    if (held.Depth++ > 0) {
        if (exclusive && !held.Exclusive && held.Taken && held.Fd >= 0)
            held.Taken = wait(LOCK_EX);
        held.Exclusive = held.Exclusive || exclusive;
        taken_ = held.Taken;
        return;
    }
    // The window lock stands in on the windows' folder, so this one on the
    // device folder: a start holds both at once.
    held.Fd = OpenDeviceLockFile(DeviceFile("device.lock"), DeviceDir());
    held.Exclusive = exclusive;
    held.Taken = held.Fd < 0 || wait(exclusive ? LOCK_EX : LOCK_SH);
    taken_ = held.Taken;
}

DeviceLock::~DeviceLock()
{
    HeldDeviceLock& held = Held();
    if (--held.Depth == 0) {
        if (held.Fd >= 0)
            close(held.Fd); // also releases the lock
        held.Fd = -1;
    }
    held.Threads.unlock();
}

UserFileText ReadDeviceText(const std::string& path, size_t limit, DeviceFileLinks links)
{
    UserFileText result;
    if (path.empty()) {
        result.State = UserFileState::Unreadable;
        return result;
    }
    const int fd = OpenForReading(path, links);
    if (fd >= 0) {
        if (MayRead(fd, path, limit, links))
            return ReadOpenUserFile(fd, path, limit);
        close(fd);
        result.State = links == DeviceFileLinks::Refused ? UserFileState::Missing : UserFileState::Unreadable;
        return result;
    }
    const int error = errno;
    if (error == ELOOP && links == DeviceFileLinks::Refused) {
        ReportLink(path);
    } else if (error != ENOENT && error != ENOTDIR) {
        result.State = UserFileState::Unreadable;
        Report(path, std::string("cannot read it (") + std::strerror(error) + "); it is left as it is");
    }
    return result;
}

std::optional<std::string> ReadDeviceFile(const std::string& path)
{
    UserFileText file = ReadDeviceText(path, DeviceFileLimit, DeviceFileLinks::Refused);
    if (file.State != UserFileState::Read)
        return std::nullopt;
    return std::move(file.Text);
}

bool WriteDeviceFile(const std::string& path, const std::string& contents, FileSync sync)
{
    struct stat info {};
    if (path.empty() || !FreeFromLinks(path, info))
        return false;
    if (info.st_mode == 0) // nothing there, perhaps not even the folder
        DeviceFolderMadeAgain();
    return WriteUserFile(path, contents, DeviceFileMode, sync);
}

void AppendDeviceJournal(uint32_t ticks, const std::string& subject, const std::string& value)
{
    const std::string path = DeviceFile("journal.txt");
    if (path.empty())
        return;
    DeviceLock lock(true, DevicePatience::Brief);
    if (!lock.Taken())
        return;
    struct stat info {};
    if (!FreeFromLinks(path, info))
        return;
    if (S_ISREG(info.st_mode) && info.st_size > DeviceJournalLimit)
        rename(path.c_str(), (path + ".old").c_str());
    // Without blocking: a fifo under the journal's name takes no lines.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                        DeviceFileMode);
    if (fd < 0)
        return;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        close(fd);
        return;
    }
    const std::string line =
        std::to_string(ticks) + " " + std::to_string(getpid()) + " " + subject + " " + value + "\n";
    // One write per line, so lines of several processes never interleave.
    [[maybe_unused]] const ssize_t put = write(fd, line.data(), line.size());
    close(fd);
}

std::vector<DeviceJournalEntry> ReadDeviceJournal()
{
    std::vector<DeviceJournalEntry> entries;
    UserFileText file;
    {
        DeviceLock lock(false);
        if (!lock.Taken())
            return entries;
        file = ReadDeviceText(DeviceFile("journal.txt"), JournalReadLimit, DeviceFileLinks::Refused);
    }
    if (file.State != UserFileState::Read)
        return entries;
    std::istringstream lines(file.Text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        DeviceJournalEntry entry;
        if (!(fields >> entry.Ticks >> entry.Pid >> entry.Subject))
            continue;
        std::getline(fields >> std::ws, entry.Value);
        entries.push_back(std::move(entry));
    }
    return entries;
}
