#include "platform/host/temporary_files.h"

#include "platform/host/process_identity.h"
#include "platform/host/user_file.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A word no name a user gives a file is likely to hold at this place, so
// that a file that merely looks like a temporary is never taken for one.
constexpr std::string_view Marker = ".zandrovel-";
constexpr std::string_view Suffix = ".tmp";

// This process as temporaries name it, read once per process: a save may
// run at every change of an LED. A forked child is a process of its own.
ProcessIdentity Self()
{
    static std::atomic<int> pid{0};
    static std::atomic<uint64_t> started{0};
    const int now = static_cast<int>(getpid());
    if (pid.load(std::memory_order_acquire) != now) {
        started.store(CurrentProcessIdentity().Started, std::memory_order_relaxed);
        pid.store(now, std::memory_order_release);
    }
    return {now, started.load(std::memory_order_relaxed)};
}

// A number as std::to_string writes it (digits only, no leading zero).
template <typename Number>
std::optional<Number> WrittenNumber(std::string_view text)
{
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct Temporary {
    std::string_view Base; // the name of the file it was to replace
    ProcessIdentity Maker;
};

// What a temporary's name tells, or nothing for a name of another shape.
std::optional<Temporary> ParseTemporary(std::string_view name)
{
    if (name.size() <= Suffix.size() || name.substr(name.size() - Suffix.size()) != Suffix)
        return std::nullopt;
    name.remove_suffix(Suffix.size());
    const auto marker = name.rfind(Marker);
    if (marker == std::string_view::npos || marker == 0)
        return std::nullopt;
    std::string_view fields = name.substr(marker + Marker.size());
    const auto first = fields.find('-');
    const auto second = fields.find('-', first == std::string_view::npos ? first : first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto pid = WrittenNumber<int>(fields.substr(0, first));
    const auto started = WrittenNumber<uint64_t>(fields.substr(first + 1, second - first - 1));
    if (!pid || *pid <= 0 || !started || *started == 0 || !WrittenNumber<unsigned>(fields.substr(second + 1)))
        return std::nullopt;
    return Temporary{name.substr(0, marker), {*pid, *started}};
}

// Only: the temporaries of that file alone, when given.
void RemoveIn(const std::string& folder, std::optional<std::string_view> only)
{
    // Without the start times of processes a running one cannot be told
    // from an ended one.
    if (folder.empty() || Self().Started == 0)
        return;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const auto temporary = ParseTemporary(entry->d_name);
        if (!temporary || (only && temporary->Base != *only))
            continue;
        // A temporary is a regular file of one name, never a link to one.
        struct stat info {};
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
            continue;
        if (!ProcessRuns(temporary->Maker))
            unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir); // also closes fd
}

} // namespace

std::string TemporaryName(const std::string& target, unsigned counter)
{
    const ProcessIdentity self = Self();
    return target + std::string(Marker) + std::to_string(self.Pid) + "-" + std::to_string(self.Started) + "-" +
           std::to_string(counter) + std::string(Suffix);
}

void RemoveStaleTemporaries(const std::string& folder)
{
    RemoveIn(folder, std::nullopt);
}

void RemoveStaleTemporariesOf(const std::string& path)
{
    if (path.empty())
        return;
    const std::string target = UserFileTarget(path);
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    RemoveIn(folder, std::string_view(target).substr(slash == std::string::npos ? 0 : slash + 1));
}
