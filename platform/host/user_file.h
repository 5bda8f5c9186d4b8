#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Files that hold a user's own words (the settings file, the emulated
// device's files), by host path. Reading never blocks and takes only regular
// files. Writing replaces the file whole through a unique temporary in the
// folder of the file a symbolic link leads to, keeps the file's mode and
// owner, and never replaces a file that could not be read or that may not be
// written. Every refusal or failure is reported once per file on stderr; the
// file is then left as it is.

enum class UserFileState { Read, Missing, Unreadable, NotRegular };

// No file a user keeps for this program comes near this size; a larger one
// (a sparse file of a gigabyte, say) is Unreadable, so that it neither holds
// up a start or an end nor is written out whole.
inline constexpr size_t UserFileSizeLimit = size_t{8} << 20;

struct UserFileText {
    UserFileState State = UserFileState::Missing;
    std::string Text; // the whole file when Read
};

UserFileText ReadUserFile(const std::string& path);

// Reads the file open at Fd, which Path names, as ReadUserFile does, with
// Limit in place of UserFileSizeLimit; Fd is closed.
UserFileText ReadOpenUserFile(int fd, const std::string& path, size_t limit);

// Synced: the new text is on the disk before it takes the file's place, so a
// crash leaves the old file or the new one, never an empty one. Unsynced is
// for a file that only shows state, which nothing reads after a crash: a
// reader still finds the old text or the new one, whole.
enum class FileSync { Synced, Unsynced };

// NewFileMode is given to a file that did not exist (the umask applies).
bool WriteUserFile(const std::string& path, std::string_view contents, mode_t newFileMode,
                   FileSync sync = FileSync::Synced);

// An advisory lock on LockPath (made when missing), exclusive for changing,
// shared for reading; the constructor waits for it, until UserFileEndingWait
// after a termination signal. Without a usable lock file nothing is held,
// and the caller goes on unlocked.
class UserFileLock {
public:
    UserFileLock(const std::string& lockPath, bool exclusive);
    ~UserFileLock();
    UserFileLock(const UserFileLock&) = delete;
    UserFileLock& operator=(const UserFileLock&) = delete;

    // False only when the wait ended without the lock: the file must then be left alone.
    bool Taken() const { return taken_; }

private:
    int fd_ = -1;
    bool taken_ = true;
};

// The file that a write of Path replaces: Path at the end of its symbolic links.
std::string UserFileTarget(const std::string& path);

// The lock file beside the file that Path names: "<file>.lock".
std::string UserFileLockPath(const std::string& path);

// One read-modify-write under an exclusive lock on LockPath: Change gets the
// file's present text ("" and Missing true when there is none) and turns it
// into the new text, or returns false to leave the file alone. A text that
// stays the same is not written. When the file changes on disk before the
// new text takes its place, it is read and Change made on it again. Gives
// the text the file holds afterwards, or nothing when it could not be read or
// written, or the lock was not had in time at the program's end.
using UserFileChange = std::function<bool(std::string& text, bool missing)>;
std::optional<std::string> UpdateUserFile(const std::string& path, const std::string& lockPath, mode_t newFileMode,
                                          const UserFileChange& change);

// UpdateUserFile for a caller that holds a lock of its own, with Limit in
// place of UserFileSizeLimit.
std::optional<std::string> UpdateLockedUserFile(const std::string& path, size_t limit, mode_t newFileMode,
                                                const UserFileChange& change);
