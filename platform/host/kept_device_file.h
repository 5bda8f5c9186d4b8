#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>

// A small device file that changes all the time and only shows state (the
// LEDs, switched twice by every vibrator pulse): it stays open between
// changes, and a change that keeps the text's length is one write where the
// text stands, without a sync or a new file. Only the values' digits change
// in place, so a reader finds a whole, valid text at every moment. Any other
// change, or a file that is not the one kept (replaced, a second name, not
// the user's to write), goes through WriteDeviceFile without a sync.
class KeptDeviceFile {
public:
    KeptDeviceFile() = default;
    ~KeptDeviceFile();
    KeptDeviceFile(const KeptDeviceFile&) = delete;
    KeptDeviceFile& operator=(const KeptDeviceFile&) = delete;

    // As ReadDeviceFile.
    std::optional<std::string> Read(const std::string& path);

    // Change gets the text (nothing for a file that is missing or cannot be
    // read) and makes it the new one, or returns false to leave the file
    // alone. False also when the new text cannot be written, as with
    // WriteDeviceFile. The caller holds the device lock.
    using Change = std::function<bool(std::optional<std::string>& text)>;
    bool Update(const std::string& path, const Change& change);

private:
    // The text, read through the kept file when it is still the one at Path.
    std::optional<std::string> Load(const std::string& path);
    bool IsKept(const std::string& path) const;
    void Keep(const std::string& path);
    void Close();

    std::mutex threads_;
    int fd_ = -1;
    std::string path_;
    struct stat kept_ {};
};
