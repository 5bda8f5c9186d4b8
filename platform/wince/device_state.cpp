/*
 * Keeps per-user emulated device state as files in one folder, taken from ZANDROVEL_DEVICE_DIR or
 * else the user's configuration folder. DeviceLock is an advisory flock on device.lock: shared for
 * readers, exclusive for writers. Callers hold it around reading and rewriting state. Files are
 * read whole and replaced through a temporary file, and the journal collects one "ticks pid
 * subject value" line per event, rotating past its size limit.
 */
#include "platform/wince/device_state.h"

#include "platform/wince/tick_count.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Beyond this the journal starts afresh, keeping one older file, so that a
// long game does not fill the disk with vibration pulses.
constexpr off_t JournalLimit = 1 << 20;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Makes every missing folder of Path; new folders are the user's only.
bool MakeFolders(const std::string& path)
{
    // Starts at 1 so a leading slash is not made as a folder: "/a/b" makes "/a", then "/a/b". A
    // part that already exists passes, even if it is a file; DeviceDir catches that with
    // IsOwnFolder.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool IsOwnFolder(const std::string& path)
{
    struct stat info {};
    // Only a folder owned by the effective user counts, so state never lands in another user's
    // folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

std::string DeviceDir()
{
    std::string dir = EnvValue("ZANDROVEL_DEVICE_DIR");
    if (dir.empty()) {
        std::string config = EnvValue("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require.
        if (config.empty() || config[0] != '/') {
            const std::string home = EnvValue("HOME");
            if (home.empty())
                return {};
            config = home + "/.config";
        }
        dir = config + "/zandrovel/device";
    }
    // "/x/dev//" becomes "/x/dev"; a lone "/" stays.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (!MakeFolders(dir) || !IsOwnFolder(dir))
        return {};
    return dir;
}

std::string DeviceFile(const std::string& name)
{
    const std::string dir = DeviceDir();
    // The folder is checked again on every call. An empty result means there is no usable folder,
    // and each caller then fails softly.
    return dir.empty() ? std::string() : dir + "/" + name;
}

DeviceLock::DeviceLock(bool exclusive)
{
    const std::string path = DeviceFile("device.lock");
    if (path.empty())
        return;
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    // Retried when a signal interrupts the wait; otherwise it blocks until the lock is granted.
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

DeviceLock::~DeviceLock()
{
    if (fd_ >= 0)
        close(fd_); // also releases the lock
}

std::optional<std::string> ReadDeviceFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string contents;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        contents.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return contents;
}

bool WriteDeviceFile(const std::string& path, const std::string& contents)
{
    if (path.empty())
        return false;
    // Writing beside the target and renaming over it means readers see either the old or the new
    // contents, whole.
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    // close is checked too, since a write error may only show there. On failure the temporary file
    // is removed and the old file stays.
    const bool written = done == contents.size() && close(fd) == 0;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void AppendDeviceJournal(const std::string& subject, const std::string& value)
{
    const std::string path = DeviceFile("journal.txt");
    if (path.empty())
        return;
    DeviceLock lock(true);
    struct stat info {};
    // Past 1 MiB (1 << 20 bytes), the journal becomes journal.txt.old under the exclusive lock,
    // replacing any older one.
    if (stat(path.c_str(), &info) == 0 && info.st_size > JournalLimit)
        rename(path.c_str(), (path + ".old").c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Example: "12345 678 display 1". The subject must hold no spaces, because the reader splits
    // it off at whitespace.
    const std::string line =
        std::to_string(GetTickCount()) + " " + std::to_string(getpid()) + " " + subject + " " + value + "\n";
    // One write per line, so lines of several processes never interleave.
    [[maybe_unused]] const ssize_t put = write(fd, line.data(), line.size());
    close(fd);
}

std::vector<DeviceJournalEntry> ReadDeviceJournal()
{
    std::vector<DeviceJournalEntry> entries;
    std::optional<std::string> text;
    {
        DeviceLock lock(false);
        // Only the read happens under the shared lock; parsing follows after it is released.
        text = ReadDeviceFile(DeviceFile("journal.txt"));
    }
    if (!text)
        return entries;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        DeviceJournalEntry entry;
        if (!(fields >> entry.Ticks >> entry.Pid >> entry.Subject))
            continue;
        // The rest of the line becomes Value, spaces included: "100 42 display a b" gives Value "a
        // b". Lines with fewer than three fields are skipped above.
        std::getline(fields >> std::ws, entry.Value);
        entries.push_back(std::move(entry));
    }
    return entries;
}
