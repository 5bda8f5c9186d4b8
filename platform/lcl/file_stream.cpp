#include "platform/lcl/file_stream.h"

#include "platform/host/device_path.h"
#include "platform/host/write_all.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint16_t AccessMask = 0x0003;
constexpr uint16_t ShareMask = 0x00F0;
constexpr uint16_t ShareDenyRead = 0x0030;
constexpr int32_t ReadBufferSize = 64 * 1024;

// What an open stream does with its file and what it denies to others. Each
// is one marker byte, held as a shared advisory lock for the stream's life far
// beyond any real data, so that it never meets a lock on the file's bytes.
enum Marker : int { Reading, Writing, DeniesReading, DeniesWriting, MarkerCount };
constexpr off_t MarkerBase = off_t{1} << 62;

struct ShareRole {
    bool Holds[MarkerCount] = {};
};

int OpenFlags(uint16_t mode)
{
    if ((mode & fmCreate) == fmCreate)
        return O_RDWR | O_CREAT | O_TRUNC;
    switch (mode & AccessMask) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
    }
}

// A create denies everything; a stream of no share mode denies others
// nothing while it reads and everything while it writes.
ShareRole RoleOf(uint16_t mode, int flags)
{
    ShareRole role;
    const bool reads = (flags & O_ACCMODE) != O_WRONLY;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    role.Holds[Reading] = reads;
    role.Holds[Writing] = writes;
    uint16_t share = (mode & fmCreate) == fmCreate ? fmShareExclusive : mode & ShareMask;
    if (share == 0)
        share = writes ? fmShareExclusive : fmShareDenyNone;
    role.Holds[DeniesReading] = share == fmShareExclusive || share == ShareDenyRead;
    role.Holds[DeniesWriting] = share == fmShareExclusive || share == fmShareDenyWrite;
    return role;
}

flock MarkerLock(short type, int marker)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = MarkerBase + marker;
    lock.l_len = 1;
    return lock;
}

// True when some other open stream holds the marker.
bool OthersHold(int handle, int marker)
{
    flock probe = MarkerLock(F_WRLCK, marker);
    return fcntl(handle, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// The share modes hold among file streams of every process, in both
// directions: a stream is refused when an open one denies what it does, or
// when it would deny what an open one does. Each stream first shows its own
// markers and only then looks at the others', so two that race both lose
// rather than both win. These are advisory locks: a program that opens the
// file without taking them (an editor, cp, a shell redirection) reads and
// writes it whatever our streams deny, and a file system without such locks
// lets every open through, and so does a write-only stream of a file that
// this user may not read.
bool TakeShare(int handle, const ShareRole& role)
{
    for (int marker = 0; marker < MarkerCount; ++marker) {
        if (!role.Holds[marker])
            continue;
        flock lock = MarkerLock(F_RDLCK, marker);
        if (fcntl(handle, F_OFD_SETLK, &lock) != 0)
            return errno != EAGAIN && errno != EACCES; // no locks here: nothing to honour
    }
    const bool denied = (role.Holds[Reading] && OthersHold(handle, DeniesReading)) ||
                        (role.Holds[Writing] && OthersHold(handle, DeniesWriting)) ||
                        (role.Holds[DeniesReading] && OthersHold(handle, Reading)) ||
                        (role.Holds[DeniesWriting] && OthersHold(handle, Writing));
    return !denied;
}

int OpenWithoutBlocking(const std::string& host, int flags)
{
    const int base = (flags & ~O_TRUNC) | O_CLOEXEC | O_NONBLOCK;
    int handle = -1;
    do
        handle = open(host.c_str(), base, 0644);
    while (handle < 0 && errno == EINTR);
    return handle;
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName)
{
    const bool creating = (mode & fmCreate) == fmCreate;
    const int flags = OpenFlags(mode);
    const std::string host = HostPathFromDevice(fileName);
    const auto fail = [&](int error, bool notAFile = false) {
        const std::string reason = notAFile ? "not a regular file" : std::strerror(error);
        if (handle_ >= 0)
            close(handle_);
        handle_ = -1;
        const std::string message =
            (creating ? "Unable to create file \"" : "Unable to open file \"") + fileName + "\": " + reason;
        if (creating)
            throw EFCreateError(message);
        if (notAFile)
            throw EFNotAFileError(message);
        throw EFOpenError(message);
    };
    // Not blocking on open keeps a FIFO or a device from holding the program
    // up; what is read must then turn out to be a regular file. A write-only
    // handle cannot hold the share markers, so such a stream is opened for
    // reading too where the file allows it. Truncating comes after the share
    // test, so that a denied create destroys nothing.
    const bool writeOnly = (flags & O_ACCMODE) == O_WRONLY;
    bool markers = true;
    handle_ = OpenWithoutBlocking(host, writeOnly ? (flags & ~O_ACCMODE) | O_RDWR : flags);
    if (handle_ < 0 && writeOnly && errno == EACCES) {
        markers = false;
        handle_ = OpenWithoutBlocking(host, flags);
    }
    if (handle_ < 0)
        fail(errno);
    struct stat info {};
    if (fstat(handle_, &info) != 0)
        fail(errno);
    if (S_ISDIR(info.st_mode))
        fail(EISDIR);
    if (!writeOnly && !S_ISREG(info.st_mode))
        fail(0, true);
    const int status = fcntl(handle_, F_GETFL);
    if (status < 0 || fcntl(handle_, F_SETFL, status & ~O_NONBLOCK) != 0)
        fail(errno);
    if (markers && !TakeShare(handle_, RoleOf(mode, flags)))
        fail(EACCES);
    if ((flags & O_TRUNC) && ftruncate(handle_, 0) != 0)
        fail(errno);
    size_ = (flags & O_TRUNC) ? 0 : info.st_size;
}

TFileStream::~TFileStream()
{
    if (handle_ >= 0)
        close(handle_);
}

bool TFileStream::PlaceHandle()
{
    if (handlePosition_ == position_)
        return true;
    if (lseek(handle_, position_, SEEK_SET) != position_)
        return false;
    handlePosition_ = position_;
    return true;
}

bool TFileStream::FillBuffer()
{
    if (!buffer_)
        buffer_ = std::make_unique<uint8_t[]>(ReadBufferSize);
    bufferStart_ = position_;
    bufferLength_ = 0;
    if (!PlaceHandle())
        return false;
    ssize_t got;
    do
        got = read(handle_, buffer_.get(), ReadBufferSize);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    bufferLength_ = got;
    handlePosition_ += got;
    return true;
}

int32_t TFileStream::Read(void* buffer, int32_t count)
{
    int32_t done = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (done < count) {
        const int64_t inBuffer = bufferStart_ + bufferLength_ - position_;
        if (position_ >= bufferStart_ && inBuffer > 0) {
            const auto part = static_cast<int32_t>(std::min<int64_t>(inBuffer, count - done));
            std::memcpy(bytes + done, buffer_.get() + (position_ - bufferStart_), static_cast<size_t>(part));
            position_ += part;
            done += part;
            continue;
        }
        if (count - done < ReadBufferSize) {
            if (!FillBuffer())
                break;
            continue;
        }
        if (!PlaceHandle())
            break;
        const ssize_t got = read(handle_, bytes + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<int32_t>(got);
        position_ += got;
        handlePosition_ = position_;
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count)
{
    bufferLength_ = 0;
    if (count <= 0 || !PlaceHandle())
        return 0;
    const auto done = static_cast<int32_t>(
        WriteAll(handle_, std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count))));
    position_ += done;
    handlePosition_ = position_;
    size_ = std::max(size_, position_);
    return done;
}

// The handle follows at the next read or write.
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = position_;
    if (origin == soBeginning) {
        base = 0;
    } else if (origin == soEnd) {
        const off_t end = lseek(handle_, 0, SEEK_END);
        if (end < 0)
            return -1;
        handlePosition_ = end;
        size_ = end;
        base = end;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        return -1;
    position_ = target;
    return position_;
}
