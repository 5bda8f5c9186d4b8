#pragma once
#include "tests/support/text_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A program folder of the test's own: a link to the built program beside
// the test's song, so that its settings file and song are the test's. It
// lies beside the built program, since a hard link cannot leave its disk.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& song)
    {
        std::string pattern = std::filesystem::path(ZANDROVEL_PROGRAM).parent_path().string() + "/zvprog-XXXXXX";
        if (char* made = mkdtemp(pattern.data()))
            path_ = made;
        std::filesystem::create_hard_link(ZANDROVEL_PROGRAM, File("zandrovel"));
        std::ofstream(File("Sound.Music"), std::ios::binary) << song;
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    std::string Program() const { return File("zandrovel"); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The song the program ships with.
inline std::string ShippedSong()
{
    return ReadTextFile(std::string(ZANDROVEL_SOURCE_DIR) + "/resources/Sound.Music");
}
