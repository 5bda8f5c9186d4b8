/*
 * Makes a unique temporary folder with mkdtemp and points ZANDROVEL_DEVICE_DIR at it for the
 * object's lifetime; destruction unsets the variable and removes the folder with its contents.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh emulated device for one test: a temporary folder that
// ZANDROVEL_DEVICE_DIR names while the object lives.
class TestDeviceFolder {
public:
    TestDeviceFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zvdev-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so the pattern must be a writable buffer.
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
        setenv("ZANDROVEL_DEVICE_DIR", path_.c_str(), 1);
    }
    ~TestDeviceFolder()
    {
        unsetenv("ZANDROVEL_DEVICE_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestDeviceFolder(const TestDeviceFolder&) = delete;
    TestDeviceFolder& operator=(const TestDeviceFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
