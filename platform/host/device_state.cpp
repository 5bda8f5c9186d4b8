#include "platform/host/device_state.h"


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

constexpr mode_t DeviceFileMode = 0600;

std::string EnvValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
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

bool IsOwnFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

std::string DeviceDir()
{
    std::string dir = EnvValue("ZANDROVEL_DEVICE_DIR");
    if (dir.empty()) {
        std::string config = EnvValue("XDG_CONFIG_HOME");
        if (config.empty() || config[0] != '/') {
            const std::string home = EnvValue("HOME");
            if (home.empty())
                return {};
            config = home + "/.config";
        }
        dir = config + "/zandrovel/device";
    }
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (!MakeFolders(dir) || !IsOwnFolder(dir))
        return {};
    return dir;
}

std::string DeviceFile(const std::string& name)
{
    const std::string dir = DeviceDir();
    return dir.empty() ? std::string() : dir + "/" + name;
}

DeviceLock::DeviceLock(bool exclusive) : lock_(DeviceFile("device.lock"), exclusive) {}

std::optional<std::string> ReadDeviceFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    UserFileText file = ReadUserFile(path);
    if (file.State != UserFileState::Read)
        return std::nullopt;
    return std::move(file.Text);
}

bool WriteDeviceFile(const std::string& path, const std::string& contents)
{
    return !path.empty() && WriteUserFile(path, contents, DeviceFileMode);
}

void AppendDeviceJournal(uint32_t ticks, const std::string& subject, const std::string& value)
{
    const std::string path = DeviceFile("journal.txt");
    if (path.empty())
        return;
    DeviceLock lock(true);
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && info.st_size > JournalLimit)
        rename(path.c_str(), (path + ".old").c_str());
    // Without blocking: a fifo under the journal's name takes no lines.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, DeviceFileMode);
    if (fd < 0)
        return;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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
    std::optional<std::string> text;
    {
        DeviceLock lock(false);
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
        std::getline(fields >> std::ws, entry.Value);
        entries.push_back(std::move(entry));
    }
    return entries;
}
