#pragma once
#include <filesystem>
#include <string>

// A fresh folder of the test's own, removed with everything in it at the end;
// in the test's temporary folder, or in Parent.
class TTempFolder {
public:
    TTempFolder();
    explicit TTempFolder(const std::filesystem::path& parent);
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The host path of a file in the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
