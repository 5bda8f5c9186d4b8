/*
 * Keeps one device file open between changes, and reads and rewrites it through that descriptor
 * while lstat still shows the same inode, owner, mode and single link. Otherwise it reopens the
 * file, or falls back to ReadDeviceFile and WriteDeviceFile. Read and Update hold the mutex, and
 * both go through Load, which checks or reopens the kept descriptor before use.
 */
#include "platform/host/kept_device_file.h"

#include "platform/host/device_state.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that may be written where it stands: the user's own, of one name
// (a second could lead out of the device folder), not read-only, small.
bool MayKeep(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == geteuid() && (info.st_mode & S_IWUSR) != 0 &&
           info.st_size <= static_cast<off_t>(DeviceFileLimit);
}

} // namespace

KeptDeviceFile::~KeptDeviceFile()
{
    Close();
}

std::optional<std::string> KeptDeviceFile::Read(const std::string& path)
{
    const std::lock_guard hold(threads_);
    return Load(path);
}

bool KeptDeviceFile::Update(const std::string& path, const Change& change)
{
    const std::lock_guard hold(threads_);
    std::optional<std::string> text = Load(path);
    // Taken before Change runs: a Load that fell back left fd_ closed, so even a same-length text
    // then goes to WriteDeviceFile.
    const bool inPlace = fd_ >= 0;
    const size_t size = text ? text->size() : 0;
    if (!change(text) || !text)
        return false;
    // A pwrite at offset 0 without a truncate leaves a whole text only when the length is
    // unchanged; a short write falls through to a full rewrite.
    if (inPlace && text->size() == size && pwrite(fd_, text->data(), size, 0) == static_cast<ssize_t>(size))
        return true;
    Close();
    return WriteDeviceFile(path, *text, FileSync::Unsynced);
}

std::optional<std::string> KeptDeviceFile::Load(const std::string& path)
{
    if (!IsKept(path))
        Keep(path);
    if (fd_ >= 0) {
        // One byte past the limit, so a read that fills the buffer shows that the file grew too
        // large, and the descriptor is dropped.
        std::string text(DeviceFileLimit + 1, '\0');
        ssize_t got = -1;
        do
            got = pread(fd_, text.data(), text.size(), 0);
        while (got < 0 && errno == EINTR);
        if (got >= 0 && static_cast<size_t>(got) <= DeviceFileLimit) {
            text.resize(static_cast<size_t>(got));
            return text;
        }
        Close();
    }
    // Whatever is odd about the file is told there.
    return ReadDeviceFile(path);
}

bool KeptDeviceFile::IsKept(const std::string& path) const
{
    // Owner and mode as they were when found the user's to write.
    struct stat info {};
    return fd_ >= 0 && path == path_ && lstat(path.c_str(), &info) == 0 && info.st_dev == kept_.st_dev &&
           info.st_ino == kept_.st_ino && info.st_nlink == 1 && info.st_uid == kept_.st_uid &&
           info.st_mode == kept_.st_mode && info.st_size <= static_cast<off_t>(DeviceFileLimit);
}

void KeptDeviceFile::Keep(const std::string& path)
{
    Close();
    if (path.empty())
        return;
    // O_NONBLOCK keeps a FIFO from blocking the open; O_NOFOLLOW refuses a final symbolic link.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0 && MayKeep(info)) {
        fd_ = fd;
        path_ = path;
        kept_ = info;
    } else if (fd >= 0) {
        close(fd);
    }
}

void KeptDeviceFile::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}
