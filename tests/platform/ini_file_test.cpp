/*
 * Tests TIniFile against a file in a temporary folder, opened by the device-style name that
 * DevicePathFromHost makes of its host path. Reads give the default for a missing file, section or
 * key, and section and key names match in any letter case. Each write re-reads the file and
 * changes only its own line; SetCacheUpdates(true) holds writes back until UpdateFile or the
 * object's end. New keys go to the end of their section, and new sections follow after one blank
 * line.
 */
#include "platform/host/device_path.h"
#include "platform/lcl/ini_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class IniFileTest : public testing::Test {
protected:
    std::string DeviceName() const { return DevicePathFromHost(path_); }
    void WriteText(const std::string& text) const { WriteTextFile(path_, text); }
    std::string ReadText() const { return ReadTextFile(path_); }

    TTempFolder folder_;
    // Declared after folder_, so the folder exists before the file name is built from it.
    std::string path_ = folder_.File("Settings.Ini");
};

TEST_F(IniFileTest, MissingFileGivesTheDefaultsAndWritesNothing)
{
    const TIniFile ini(DeviceName());
    EXPECT_EQ(ini.ReadInteger("Kernel", "SampleRate", 8000), 8000);
    EXPECT_EQ(ini.ReadString("Kernel", "SampleRate", "none"), "none");
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, ReadsWholeNumbersAndRefusesEverythingElse)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    // Accepted are decimal digits with at most one leading sign and surrounding spaces, within
    // int32; 2147483648, one past INT_MAX, falls back to the default -99 like any other refused
    // text.
    const Case cases[] = {
        {"44100", 44100},
        {"-1", -1},
        {"+7", 7},
        {"  12  ", 12},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", -99},
        {"abc", -99},
        {"12abc", -99},
        {"1.5", -99},
        {"", -99},
        {"0x10", -99},
        {"- 1", -99},
        {"+-5", -99},
        {"++5", -99},
        {"-+5", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each case rewrites the file and opens a new TIniFile, so no value from an earlier case
        // can carry over.
        WriteText(std::string("[Kernel]\nValue=") + c.value + "\n");
        const TIniFile ini(DeviceName());
        EXPECT_EQ(ini.ReadInteger("Kernel", "Value", -99), c.expected);
    }
}

TEST_F(IniFileTest, FindsKeysOnlyInTheirSectionWhateverTheCase)
{
    // CRLF line ends, spaces around '=', a lower-case section name and ';' lines all appear here;
    // the commented-out BufferCount=5 must not be read.
    WriteText("; a comment\r\n[Other]\r\nBufferCount=3\r\n[kernel]\r\nbuffercount = 9\r\n;BufferCount=5\r\n");
    const TIniFile ini(DeviceName());
    EXPECT_EQ(ini.ReadInteger("Kernel", "BufferCount", 6), 9);
    EXPECT_EQ(ini.ReadInteger("Other", "BufferCount", 6), 3);
    EXPECT_EQ(ini.ReadInteger("Missing", "BufferCount", 6), 6);
    EXPECT_EQ(ini.ReadInteger("Kernel", "Channels", 2), 2);
}

TEST_F(IniFileTest, WritingCreatesTheFileWithKeysInTheOrderFirstWritten)
{
    TIniFile ini(DeviceName());
    EXPECT_TRUE(ini.WriteInteger("Kernel", "woDevice", -1));
    EXPECT_TRUE(ini.WriteInteger("Kernel", "SampleRate", 8000));
    EXPECT_TRUE(ini.WriteInteger("Kernel", "woDevice", 3));
    // Rewriting woDevice keeps it in the place where it was first written.
    EXPECT_EQ(ReadText(), "[Kernel]\nwoDevice=3\nSampleRate=8000\n");
    EXPECT_EQ(TIniFile(DeviceName()).ReadInteger("Kernel", "woDevice", 0), 3);
}

TEST_F(IniFileTest, WritingKeepsOtherSectionsKeysAndComments)
{
    WriteText("; kept\n[Kernel]\nChannels=1\nExtra=x\n\n[Other]\nKey=5\n");
    TIniFile ini(DeviceName());
    EXPECT_TRUE(ini.WriteInteger("Kernel", "Channels", 2));
    EXPECT_TRUE(ini.WriteInteger("Kernel", "BufferCount", 6));
    EXPECT_TRUE(ini.WriteInteger("New", "Key", 1));
    // New keys go after the section's last key, ahead of the blank line that separates it from the
    // next section.
    EXPECT_EQ(ReadText(), "; kept\n[Kernel]\nChannels=2\nExtra=x\nBufferCount=6\n\n[Other]\nKey=5\n\n[New]\nKey=1\n");
}

// Only the first section of a name is read, so a change goes there, and a
// later section of the same name stays as it stands.
TEST_F(IniFileTest, AChangeGoesIntoTheFirstSectionOfItsName)
{
    WriteText("[Kernel]\nChannels=1\n[Other]\nKey=5\n[kernel]\nChannels=7\nBufferCount=3\n");
    TIniFile ini(DeviceName());
    ini.SetCacheUpdates(true);
    ini.WriteInteger("Kernel", "Channels", 2);
    ini.WriteInteger("Kernel", "BufferCount", 6);
    EXPECT_TRUE(ini.UpdateFile());
    // The later [kernel] section keeps Channels=7 and BufferCount=3 untouched.
    EXPECT_EQ(ReadText(), "[Kernel]\nChannels=2\nBufferCount=6\n[Other]\nKey=5\n[kernel]\nChannels=7\nBufferCount=3\n");
    EXPECT_EQ(TIniFile(DeviceName()).ReadInteger("Kernel", "BufferCount", 0), 6);
}

TEST_F(IniFileTest, ANewSectionFollowsKeysAddedToAnUnendedLastLineAfterOneBlankLine)
{
    WriteText("[Kernel]\nChannels=1");
    TIniFile ini(DeviceName());
    ini.SetCacheUpdates(true);
    ini.WriteInteger("Window", "Left", 10);
    ini.WriteInteger("Kernel", "BufferCount", 6);
    EXPECT_TRUE(ini.UpdateFile());
    // The unended last line gets its newline before BufferCount is added, and one blank line then
    // leads into [Window].
    EXPECT_EQ(ReadText(), "[Kernel]\nChannels=1\nBufferCount=6\n\n[Window]\nLeft=10\n");
}

TEST_F(IniFileTest, AFailedWriteKeepsTheOldFileAndTheOldValues)
{
    WriteText("[Kernel]\nChannels=1\n");
    // A file that nobody may write is refused, by the superuser too.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TIniFile ini(DeviceName());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ini.WriteInteger("Kernel", "Channels", 2));
    EXPECT_FALSE(ini.WriteInteger("Kernel", "Channels", 3));
    const std::string said = testing::internal::GetCapturedStderr();
    // Both refused writes leave the value in memory at 1.
    EXPECT_EQ(ini.ReadInteger("Kernel", "Channels", 0), 1);
    EXPECT_EQ(ReadText(), "[Kernel]\nChannels=1\n");
    EXPECT_NE(said.find(path_ + ": it is read-only"), std::string::npos) << said;
    // The path appearing only once means a single message covered both refused writes.
    EXPECT_EQ(said.find(path_), said.rfind(path_)) << "said once: " << said;
}

TEST_F(IniFileTest, AWriteGoesIntoTheFileAsItIsNow)
{
    WriteText("[Kernel]\nChannels=1\n");
    TIniFile early(DeviceName());
    EXPECT_EQ(early.ReadInteger("Kernel", "Channels", 0), 1);
    WriteText("[Kernel]\nChannels=1\nVolume=7\n");
    // The file changed after early read it, so the write must merge into the newer text, and early
    // then sees Volume too.
    EXPECT_TRUE(early.WriteInteger("Kernel", "Channels", 2));
    EXPECT_EQ(ReadText(), "[Kernel]\nChannels=2\nVolume=7\n") << "the line written meanwhile is kept";
    EXPECT_EQ(early.ReadInteger("Kernel", "Volume", 0), 7);
}

TEST_F(IniFileTest, CachedWritesAreWrittenTogetherOnce)
{
    WriteText("[Kernel]\nChannels=1\n");
    {
        TIniFile ini(DeviceName());
        ini.SetCacheUpdates(true);
        EXPECT_TRUE(ini.WriteInteger("Kernel", "Channels", 2));
        EXPECT_TRUE(ini.WriteInteger("Kernel", "BufferCount", 6));
        // Written again in another letter case, the key replaces the same line, which takes the
        // spelling of the last write.
        EXPECT_TRUE(ini.WriteInteger("kernel", "channels", 3));
        EXPECT_TRUE(ini.WriteInteger("Window", "Left", 10));
        EXPECT_EQ(ReadText(), "[Kernel]\nChannels=1\n") << "nothing written before UpdateFile";
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ReadText(), "[Kernel]\nchannels=3\nBufferCount=6\n\n[Window]\nLeft=10\n");
        // Written after UpdateFile while caching is on, Top stays pending until the object goes
        // out of scope.
        EXPECT_TRUE(ini.WriteInteger("Window", "Top", 5));
    }
    EXPECT_EQ(ReadText(), "[Kernel]\nchannels=3\nBufferCount=6\n\n[Window]\nLeft=10\nTop=5\n")
        << "the end of the object writes what it kept";
}

} // namespace
