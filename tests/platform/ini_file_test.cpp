#include "platform/lcl/ini_file.h"
#include "platform/wince/device_path.h"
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
    const Case cases[] = {
        {"44100", 44100},      {"-1", -1},           {"+7", 7},           {"  12  ", 12},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"2147483648", -99}, {"abc", -99},
        {"12abc", -99},        {"1.5", -99},         {"", -99},           {"0x10", -99},
        {"- 1", -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteText(std::string("[Kernel]\nValue=") + c.value + "\n");
        const TIniFile ini(DeviceName());
        EXPECT_EQ(ini.ReadInteger("Kernel", "Value", -99), c.expected);
    }
}

TEST_F(IniFileTest, FindsKeysOnlyInTheirSectionWhateverTheCase)
{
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
    EXPECT_EQ(ReadText(), "; kept\n[Kernel]\nChannels=2\nExtra=x\nBufferCount=6\n\n[Other]\nKey=5\n\n[New]\nKey=1\n");
}

TEST_F(IniFileTest, AFailedWriteKeepsTheOldFileAndTheOldValues)
{
    WriteText("[Kernel]\nChannels=1\n");
    // A folder where the new file would go makes the write fail, for the superuser too.
    fs::create_directory(path_ + ".new");
    TIniFile ini(DeviceName());
    EXPECT_FALSE(ini.WriteInteger("Kernel", "Channels", 2));
    EXPECT_EQ(ini.ReadInteger("Kernel", "Channels", 0), 1);
    EXPECT_EQ(ReadText(), "[Kernel]\nChannels=1\n");
}

} // namespace
