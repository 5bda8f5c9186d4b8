#include "platform/host/user_file.h"

#include "platform/host/error_report.h"
#include "platform/host/lock_wait.h"
#include "platform/host/temporary_files.h"
#include "platform/host/write_all.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough to follow any sane chain of links; a loop fails the open with ELOOP.
constexpr int LinkHopLimit = 40;
constexpr int TemporaryAttempts = 100;
constexpr size_t ReadChunk = 1 << 16;
// A file that changes under every save is left alone after this many reads.
constexpr int MergeAttempts = 10;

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

// What tells whether a file changed between two looks at it: a rename puts
// another file in its place, a write changes its size or its times.
struct FileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
    timespec Changed{};
};

FileStamp StampOf(const struct stat& info)
{
    return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FileStamp& a, const FileStamp& b)
{
    if (!a.Exists || !b.Exists)
        return a.Exists == b.Exists;
    return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size && SameTime(a.Modified, b.Modified) &&
           SameTime(a.Changed, b.Changed);
}

// True when the file at Path is no longer the one read as AsRead; never
// when there is nothing to compare with.
bool ChangedSince(const std::string& path, const FileStamp* asRead)
{
    if (!asRead)
        return false;
    struct stat info {};
    const FileStamp now = stat(path.c_str(), &info) == 0 ? StampOf(info) : FileStamp{};
    return !SameStamp(now, *asRead);
}

std::string TooLarge(size_t limit)
{
    const bool mebibytes = limit % (size_t{1} << 20) == 0;
    return "larger than " + (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
           ", so not read";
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
        name = TemporaryName(target, counter++);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

enum class WriteOutcome { Written, Failed, ChangedSinceRead };

bool SyncAsAsked(int fd, FileSync sync)
{
    return sync == FileSync::Unsynced || fsync(fd) == 0;
}

// For a file of another user that we may write but not hand back to its
// owner: rewritten where it stands, which keeps its owner.
WriteOutcome WriteInPlace(const std::string& target, std::string_view contents, const FileStamp* asRead, FileSync sync)
{
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Report(target, "cannot write it (" + SystemWords(errno) + ")");
        return WriteOutcome::Failed;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && asRead && !SameStamp(StampOf(info), *asRead)) {
        close(fd);
        return WriteOutcome::ChangedSinceRead;
    }
    bool done = S_ISREG(info.st_mode) && WriteAll(fd, contents) == contents.size() &&
                ftruncate(fd, static_cast<off_t>(contents.size())) == 0 && SyncAsAsked(fd, sync);
    const int error = errno;
    done = close(fd) == 0 && done;
    if (!done)
        Report(target, "cannot write it (" + SystemWords(error) + ")");
    return done ? WriteOutcome::Written : WriteOutcome::Failed;
}

// May this process replace the file? The superuser may write anything, but a
// file that nobody may write is the user's way of saying "leave it".
bool MayWrite(const std::string& target, const struct stat& info)
{
    return (info.st_mode & 0222) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Reads the file open at Fd and closes it. Stamp is what the file was as it
// was opened, before its first byte was read, so a change made while reading
// shows later as a change.
UserFileText ReadOpened(int fd, const std::string& path, size_t limit, FileStamp& stamp)
{
    UserFileText result;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result.State = UserFileState::NotRegular;
        Report(path, "not a regular file");
        return result;
    }
    stamp = StampOf(info);
    const auto fail = [&](const std::string& problem) {
        close(fd);
        result = {UserFileState::Unreadable, {}};
        Report(path, problem);
        return result;
    };
    if (static_cast<uintmax_t>(info.st_size) > limit)
        return fail(TooLarge(limit));
    result.Text.reserve(static_cast<size_t>(info.st_size));
    char chunk[ReadChunk];
    for (;;) {
        const ssize_t got = read(fd, chunk, std::min(sizeof chunk, limit + 1 - result.Text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail("cannot read it (" + SystemWords(errno) + ")");
        if (got == 0)
            break;
        result.Text.append(chunk, static_cast<size_t>(got));
        if (result.Text.size() > limit) // it grew while being read
            return fail(TooLarge(limit));
    }
    close(fd);
    result.State = UserFileState::Read;
    return result;
}

UserFileText ReadStamped(const std::string& path, size_t limit, FileStamp& stamp)
{
    stamp = {};
    const int fd = OpenForReading(path);
    if (fd >= 0)
        return ReadOpened(fd, path, limit, stamp);
    UserFileText result;
    const int error = errno;
    if (IsMissing(error))
        return result;
    result.State = UserFileState::Unreadable;
    Report(path, "cannot read it (" + SystemWords(error) + ")");
    return result;
}

// Replaces the file with Contents; with AsRead, only while the file is still
// the one read, so that nothing written to it meanwhile is lost.
WriteOutcome Replace(const std::string& path, std::string_view contents, mode_t newFileMode, const FileStamp* asRead,
                     FileSync sync)
{
    const std::string target = LinkTarget(path);
    struct stat info {};
    bool exists = false;
    if (const int fd = OpenForReading(target); fd >= 0) {
        const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
        close(fd);
        if (!regular) {
            Report(target, "not a regular file");
            return WriteOutcome::Failed;
        }
        if (!MayWrite(target, info)) {
            Report(target, "it is read-only");
            return WriteOutcome::Failed;
        }
        exists = true;
    } else if (!IsMissing(errno)) {
        Report(target, "cannot read it (" + SystemWords(errno) + ")");
        return WriteOutcome::Failed;
    }

    std::string temporary;
    const int fd = CreateTemporary(target, exists ? 0600 : newFileMode, temporary);
    if (fd < 0) {
        Report(target, "cannot write in its folder (" + SystemWords(errno) + ")");
        return WriteOutcome::Failed;
    }
    const auto dropTemporary = [&] {
        close(fd);
        unlink(temporary.c_str());
    };
    if (exists) {
        struct stat made {};
        const bool sameOwner = fstat(fd, &made) == 0 && made.st_uid == info.st_uid && made.st_gid == info.st_gid;
        if (!sameOwner && fchown(fd, info.st_uid, info.st_gid) != 0) {
            dropTemporary();
            return WriteInPlace(target, contents, asRead, sync);
        }
        // After the owner: a change of owner clears the set-id bits. A file
        // that cannot keep its mode would open it to others or shut its user
        // out, so the old one stays.
        if (fchmod(fd, info.st_mode & 07777) != 0) {
            const int error = errno;
            dropTemporary();
            Report(target, "cannot give the new file its mode (" + SystemWords(error) + ")");
            return WriteOutcome::Failed;
        }
    }
    bool done = WriteAll(fd, contents) == contents.size() && SyncAsAsked(fd, sync);
    int error = errno;
    done = close(fd) == 0 && done;
    // Looked at last, just before the rename, to leave the least time for a
    // change to slip in unseen.
    if (done && ChangedSince(target, asRead)) {
        unlink(temporary.c_str());
        return WriteOutcome::ChangedSinceRead;
    }
    if (done && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        done = false;
    }
    if (!done) {
        unlink(temporary.c_str());
        Report(target, "cannot write it (" + SystemWords(error) + ")");
    }
    return done ? WriteOutcome::Written : WriteOutcome::Failed;
}

} // namespace

UserFileText ReadUserFile(const std::string& path)
{
    FileStamp stamp;
    return ReadStamped(path, UserFileSizeLimit, stamp);
}

UserFileText ReadOpenUserFile(int fd, const std::string& path, size_t limit)
{
    FileStamp stamp;
    return ReadOpened(fd, path, limit, stamp);
}

bool WriteUserFile(const std::string& path, std::string_view contents, mode_t newFileMode, FileSync sync)
{
    return Replace(path, contents, newFileMode, nullptr, sync) == WriteOutcome::Written;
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
    taken_ = WaitForLock(fd_, exclusive ? LOCK_EX : LOCK_SH, UserFileEndingWait);
}

UserFileLock::~UserFileLock()
{
    if (fd_ >= 0)
        close(fd_); // also releases the lock
}

std::string UserFileTarget(const std::string& path)
{
    return LinkTarget(path);
}

std::string UserFileLockPath(const std::string& path)
{
    return UserFileTarget(path) + ".lock";
}

std::optional<std::string> UpdateUserFile(const std::string& path, const std::string& lockPath, mode_t newFileMode,
                                          const UserFileChange& change)
{
    const UserFileLock lock(lockPath, true);
    if (!lock.Taken()) {
        Report(path, "not saved in time: the program is ending and another process holds " + lockPath);
        return std::nullopt;
    }
    return UpdateLockedUserFile(path, UserFileSizeLimit, newFileMode, change);
}

std::optional<std::string> UpdateLockedUserFile(const std::string& path, size_t limit, mode_t newFileMode,
                                                const UserFileChange& change)
{
    // The lock keeps other copies out, but not the user: what an editor or
    // a shell writes to the file between the read and the rename is read
    // and the change made on it again.
    for (int attempt = 0; attempt < MergeAttempts; ++attempt) {
        FileStamp stamp;
        UserFileText file = ReadStamped(path, limit, stamp);
        if (file.State == UserFileState::Unreadable || file.State == UserFileState::NotRegular)
            return std::nullopt;
        const bool missing = file.State == UserFileState::Missing;
        std::string text = file.Text;
        if (!change(text, missing))
            return std::nullopt;
        if (!missing && text == file.Text)
            return text; // nothing to write
        switch (Replace(path, text, newFileMode, &stamp, FileSync::Synced)) {
        case WriteOutcome::Written: return text;
        case WriteOutcome::Failed: return std::nullopt;
        case WriteOutcome::ChangedSinceRead: break;
        }
    }
    Report(path, "it changed at every attempt to save it");
    return std::nullopt;
}
