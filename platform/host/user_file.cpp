#include "platform/host/user_file.h"

#include "platform/host/error_report.h"
#include "platform/host/write_all.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough to follow any sane chain of links; a loop fails the open with ELOOP.
constexpr int LinkHopLimit = 40;
constexpr int TemporaryAttempts = 100;
constexpr size_t ReadChunk = 1 << 16;

// Once per file and process: a program that writes the registry at start, at
// every activation and at exit says so once, not every time.
void Report(const std::string& path, const std::string& problem)
{
    ReportErrorOnce(path, path + ": " + problem + "; the file is left as it is");
}

std::string SystemWords(int error)
{
    return std::strerror(error);
}

int OpenForReading(const std::string& path)
{
    int fd = -1;
    do
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool IsMissing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The file that Path names once every symbolic link on the way is followed,
// so that a save replaces the target and keeps the link.
std::string LinkTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < LinkHopLimit; ++hop) {
        struct stat info {};
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return current;
        target.resize(static_cast<size_t>(length));
        if (target.empty() || target.front() != '/') {
            const auto slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = std::move(target);
    }
    return current;
}

// A name no other process or thread uses, beside the target.
int CreateTemporary(const std::string& target, mode_t mode, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        name = target + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(stamp % 1000000) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// For a file of another user that we may write but not hand back to its
// owner: rewritten where it stands, which keeps its owner.
bool WriteInPlace(const std::string& target, std::string_view contents)
{
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Report(target, "cannot write it (" + SystemWords(errno) + ")");
        return false;
    }
    struct stat info {};
    bool done = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(fd, contents) == contents.size() &&
                ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && fsync(fd) == 0;
    const int error = errno;
    done = close(fd) == 0 && done;
    if (!done)
        Report(target, "cannot write it (" + SystemWords(error) + ")");
    return done;
}

// May this process replace the file? The superuser may write anything, but a
// file that nobody may write is the user's way of saying "leave it".
bool MayWrite(const std::string& target, const struct stat& info)
{
    return (info.st_mode & 0222) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

UserFileText ReadUserFile(const std::string& path)
{
    UserFileText result;
    const int fd = OpenForReading(path);
    if (fd < 0) {
        const int error = errno;
        if (IsMissing(error))
            return result;
        result.State = UserFileState::Unreadable;
        Report(path, "cannot read it (" + SystemWords(error) + ")");
        return result;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result.State = UserFileState::NotRegular;
        Report(path, "not a regular file");
        return result;
    }
    result.Text.reserve(static_cast<size_t>(info.st_size));
    char chunk[ReadChunk];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            close(fd);
            result = {UserFileState::Unreadable, {}};
            Report(path, "cannot read it (" + SystemWords(error) + ")");
            return result;
        }
        if (got == 0)
            break;
        result.Text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    result.State = UserFileState::Read;
    return result;
}

bool WriteUserFile(const std::string& path, std::string_view contents, mode_t newFileMode)
{
    const std::string target = LinkTarget(path);
    struct stat info {};
    bool exists = false;
    if (const int fd = OpenForReading(target); fd >= 0) {
        const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        close(fd);
        if (!regular) {
            Report(target, "not a regular file");
            return false;
        }
        if (!MayWrite(target, info)) {
            Report(target, "it is read-only");
            return false;
        }
        exists = true;
    } else if (!IsMissing(errno)) {
        Report(target, "cannot read it (" + SystemWords(errno) + ")");
        return false;
    }

    std::string temporary;
    const int fd = CreateTemporary(target, exists ? 0600 : newFileMode, temporary);
    if (fd < 0) {
        Report(target, "cannot write in its folder (" + SystemWords(errno) + ")");
        return false;
    }
    if (exists) {
        struct stat made {};
        const bool sameOwner = fstat(fd, &made) == 0 && made.st_uid == info.st_uid && made.st_gid == info.st_gid;
        if (!sameOwner && fchown(fd, info.st_uid, info.st_gid) != 0) {
            close(fd);
            unlink(temporary.c_str());
            return WriteInPlace(target, contents);
        }
        // After the owner: a change of owner clears the set-id bits. A file
        // that cannot keep its mode would open it to others or shut its user
        // out, so the old one stays.
        if (fchmod(fd, info.st_mode & 07777) != 0) {
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            Report(target, "cannot give the new file its mode (" + SystemWords(error) + ")");
            return false;
        }
    }
    bool done = WriteAll(fd, contents) == contents.size() && fsync(fd) == 0;
    int error = errno;
    done = close(fd) == 0 && done;
    if (done && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        done = false;
    }
    if (!done) {
        unlink(temporary.c_str());
        Report(target, "cannot write it (" + SystemWords(error) + ")");
    }
    return done;
}

UserFileLock::UserFileLock(const std::string& lockPath, bool exclusive)
{
    if (lockPath.empty())
        return;
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EACCES) // another user's lock file still locks
        fd_ = open(lockPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd_ >= 0 && (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0)
        return;
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
}

UserFileLock::~UserFileLock()
{
    if (fd_ >= 0)
        close(fd_); // also releases the lock
}

std::string UserFileLockPath(const std::string& path)
{
    return LinkTarget(path) + ".lock";
}

std::optional<std::string> UpdateUserFile(const std::string& path, const std::string& lockPath, mode_t newFileMode,
                                          const UserFileChange& change)
{
    const UserFileLock lock(lockPath, true);
    UserFileText file = ReadUserFile(path);
    if (file.State == UserFileState::Unreadable || file.State == UserFileState::NotRegular)
        return std::nullopt;
    if (!change(file.Text, file.State == UserFileState::Missing))
        return std::nullopt;
    if (!WriteUserFile(path, file.Text, newFileMode))
        return std::nullopt;
    return std::move(file.Text);
}
