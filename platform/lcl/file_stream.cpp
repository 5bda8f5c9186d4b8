#include "platform/lcl/file_stream.h"

#include "platform/wince/device_path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t AccessMask = 0x0003;
constexpr uint16_t ShareMask = 0x00F0;

int OpenFlags(uint16_t mode)
{
    if ((mode & fmCreate) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC;
    switch (mode & AccessMask) {
    case fmOpenWrite:
        return O_WRONLY;
    case fmOpenReadWrite:
        return O_RDWR;
    default:
        return O_RDONLY;
    }
}

// Readers that deny writing share one lock; whoever writes, or denies all
// others, needs the file alone.
int LockKind(uint16_t mode, bool writing)
{
    const uint16_t share = mode & ShareMask;
    if (share == fmShareDenyNone)
        return 0;
    if (share == fmShareExclusive || writing)
        return LOCK_EX;
    if (share == fmShareDenyWrite)
        return LOCK_SH;
    return 0;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName)
{
    const bool creating = (mode & fmCreate) == fmCreate;
    const int flags = OpenFlags(mode);
    const std::string host = HostPathFromDevice(fileName);
    // Truncating comes after the lock, so that a denied create destroys nothing.
    handle_ = open(host.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC, 0644);
    const auto fail = [&](int error) {
        const std::string reason = std::strerror(error);
        if (handle_ >= 0)
            close(handle_);
        handle_ = -1;
        const std::string message = (creating ? "Unable to create file \"" : "Unable to open file \"") + fileName +
                                    "\": " + reason;
        if (creating)
            throw EFCreateError(message);
        throw EFOpenError(message);
    };
    if (handle_ < 0)
        fail(errno);
    struct stat info {};
    if (fstat(handle_, &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    const int lock = LockKind(creating ? fmShareExclusive : mode, (flags & O_ACCMODE) != O_RDONLY);
    if (lock != 0 && flock(handle_, lock | LOCK_NB) != 0)
        fail(errno == EWOULDBLOCK ? EACCES : errno);
    if ((flags & O_TRUNC) && ftruncate(handle_, 0) != 0)
        fail(errno);
}

TFileStream::~TFileStream()
{
    if (handle_ >= 0)
        close(handle_);
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    int32_t done = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t got = read(handle_, bytes + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<int32_t>(got);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    int32_t done = 0;
    const auto* bytes = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t put = write(handle_, bytes + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<int32_t>(put);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    return lseek(handle_, offset, whence);
}
