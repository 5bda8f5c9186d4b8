#pragma once
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <filesystem>
#include <fstream>
#include <string>

// A program folder of the test's own: a hard link to the built program
// beside the test's song, so that its settings file and song are the test's.
// It lies beside the built program, since a hard link cannot leave its disk.
// Never a copy: a program file that any process, such as a child forked
// while the copy was written, still has open for writing cannot be started.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& song) : folder_(std::filesystem::path(ZANDROVEL_PROGRAM).parent_path())
    {
        std::filesystem::create_hard_link(ZANDROVEL_PROGRAM, Program());
        std::ofstream(File("Sound.Music"), std::ios::binary) << song;
    }

    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::string Program() const { return File("zandrovel"); }
    std::string File(const std::string& name) const { return folder_.File(name); }

private:
    TTempFolder folder_;
};

// The song the program ships with.
inline std::string ShippedSong()
{
    return ReadTextFile(std::string(ZANDROVEL_SOURCE_DIR) + "/resources/Sound.Music");
}
