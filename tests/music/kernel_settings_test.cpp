/*
 * Checks the audio settings kept in zandrovel.Ini beside the program: where the file lies, the
 * defaults used and written when it is missing, how each read value is cut to its stored width and
 * range-checked, how the save keeps the file's other lines, and the sine wave the start fills in.
 * The settings are process-wide globals, so SetUp puts them back to their built-in values before
 * each test and before each row of the table test. ExeName points into a temporary folder, so
 * every file is read and written there.
 */
#include "app/path_helpers.h"
#include "music/kernel_settings.h"
#include "music/music_unit.h"
#include "platform/host/device_path.h"
#include "platform/lcl/units.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string DefaultFile = "[Kernel]\nwoDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\n"
                                "SampleRate=8000\nBufferCount=6\n";

// The program lies in a folder of the test's own; the settings start from
// their built-in values as in a fresh process.
class KernelSettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings file name is derived from ExeName, so this puts it in the test's folder.
        ExeName = DevicePathFromHost(folder_.File("zandrovel"));
        woDevice = wiDevice = DefaultDevice;
        BitsPerSample = DefaultBitsPerSample;
        Channels = DefaultChannels;
        SampleRate = DefaultSampleRate;
        BufferCount = DefaultBufferCount;
        // Zeroed so each test can see that a load computes it.
        FramesPerBuffer = 0;
    }
    void TearDown() override { ExeName.clear(); }

    std::string SettingsFile() const { return folder_.File("zandrovel.Ini"); }
    void WriteSettings(const std::string& text) const { WriteTextFile(SettingsFile(), text); }
    std::string WrittenSettings() const { return ReadTextFile(SettingsFile()); }

    TTempFolder folder_;
};

TEST_F(KernelSettingsTest, TheSettingsFileLiesBesideTheProgram)
{
    EXPECT_EQ(KernelSettingsFileName(), DevicePathFromHost(SettingsFile()));
}

TEST_F(KernelSettingsTest, WithoutAFileTheDefaultsRunAndAreWrittenAtTheEnd)
{
    // The music unit's start loads the settings but creates no file; the file is only written once
    // FinalizeUnits runs the unit's end.
    InitializeUnit(MusicUnitStart, MusicUnitEnd);
    EXPECT_EQ(woDevice, -1);
    EXPECT_EQ(wiDevice, -1);
    EXPECT_EQ(BitsPerSample, 16);
    EXPECT_EQ(Channels, 2);
    EXPECT_EQ(SampleRate, 8000);
    EXPECT_EQ(BufferCount, 6);
    // 80 frames per buffer comes from 8000 Hz divided by 100, as in every row below: 44100 gives
    // 441 and 100 gives 1.
    EXPECT_EQ(FramesPerBuffer, 80);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    FinalizeUnits();
    EXPECT_EQ(WrittenSettings(), DefaultFile);
}

TEST_F(KernelSettingsTest, ValuesAreReadCutToTheirWidthCheckedAndWrittenBack)
{
    struct Case {
        const char* name;
        const char* lines;
        int32_t woDevice, wiDevice, bits, channels, sampleRate, bufferCount, framesPerBuffer;
        const char* written;
    };
    // 70000 is kept in 16 bits as 70000 - 65536 = 4464, which is in range and gives 44 frames. 272
    // is cut to 8 bits as 16. Rates run from 100 to 48099 and buffer counts from 1 to 24; a value
    // that is out of range, has letters or has two signs leaves the default in place.
    const Case cases[] = {
        {"44100 Hz", "SampleRate=44100", -1, -1, 16, 2, 44100, 6, 441, "SampleRate=44100"},
        {"70000 Hz is held in 16 bits", "SampleRate=70000", -1, -1, 16, 2, 4464, 6, 44, "SampleRate=4464"},
        {"lowest rate", "SampleRate=100", -1, -1, 16, 2, 100, 6, 1, "SampleRate=100"},
        {"highest rate", "SampleRate=48099", -1, -1, 16, 2, 48099, 6, 480, "SampleRate=48099"},
        {"rate too high", "SampleRate=48100", -1, -1, 16, 2, 8000, 6, 80, "SampleRate=8000"},
        {"rate too low", "SampleRate=99", -1, -1, 16, 2, 8000, 6, 80, "SampleRate=8000"},
        {"letters", "SampleRate=fast\nBufferCount=x2", -1, -1, 16, 2, 8000, 6, 80, "SampleRate=8000"},
        {"one sign only", "woDevice=+-5\nBufferCount=+5", -1, -1, 16, 2, 8000, 5, 80, "woDevice=-1"},
        {"devices", "woDevice=3\nwiDevice=0", 3, 0, 16, 2, 8000, 6, 80, "woDevice=3"},
        {"8 bits refused", "BitsPerSample=8", -1, -1, 16, 2, 8000, 6, 80, "BitsPerSample=16"},
        {"272 bits cut to 16", "BitsPerSample=272", -1, -1, 16, 2, 8000, 6, 80, "BitsPerSample=16"},
        {"mono refused", "Channels=1", -1, -1, 16, 2, 8000, 6, 80, "Channels=2"},
        {"one buffer", "BufferCount=1", -1, -1, 16, 2, 8000, 1, 80, "BufferCount=1"},
        {"24 buffers", "BufferCount=24", -1, -1, 16, 2, 8000, 24, 80, "BufferCount=24"},
        {"25 buffers refused", "BufferCount=25", -1, -1, 16, 2, 8000, 6, 80, "BufferCount=6"},
        {"no buffers refused", "BufferCount=0", -1, -1, 16, 2, 8000, 6, 80, "BufferCount=6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called again for each row, so the globals changed by the previous row do not carry over.
        SetUp();
        WriteSettings(std::string("[Kernel]\n") + c.lines + "\n");
        LoadKernelSettings();
        EXPECT_EQ(woDevice, c.woDevice);
        EXPECT_EQ(wiDevice, c.wiDevice);
        EXPECT_EQ(BitsPerSample, c.bits);
        EXPECT_EQ(Channels, c.channels);
        EXPECT_EQ(SampleRate, c.sampleRate);
        EXPECT_EQ(BufferCount, c.bufferCount);
        EXPECT_EQ(FramesPerBuffer, c.framesPerBuffer);
        // Removed before the save, so the written file holds only what was loaded and what was
        // filled in.
        std::filesystem::remove(SettingsFile());
        SaveKernelSettings();
        const std::string written = WrittenSettings();
        EXPECT_NE(written.find(std::string("\n") + c.written + "\n"), std::string::npos) << written;
    }
}

TEST_F(KernelSettingsTest, WritingBackKeepsWhatElseTheFileHolds)
{
    // Volume is unknown to the settings, and [Window] belongs to another part of the program.
    WriteSettings("; audio\n[Kernel]\nSampleRate=11025\nVolume=3\n\n[Window]\nLeft=10\n");
    LoadKernelSettings();
    SaveKernelSettings();
    // Keys already in [Kernel] stay where they are; the five missing keys are added at the end of
    // that section, before its blank line.
    EXPECT_EQ(WrittenSettings(), "; audio\n[Kernel]\nSampleRate=11025\nVolume=3\nwoDevice=-1\nwiDevice=-1\n"
                                 "BitsPerSample=16\nChannels=2\nBufferCount=6\n\n[Window]\nLeft=10\n");
}

TEST_F(KernelSettingsTest, TheStartFillsTheBuiltInSineWave)
{
    LoadKernelSettings();
    struct Case {
        int32_t frame;
        int16_t sample;
    };
    // Frame 0 is 0, frame 785 holds the peak 32767 and frame 2356 holds -32767; both channels
    // carry the same value.
    const Case cases[] = {{0, 0}, {1, 66}, {500, 27572}, {785, 32767}, {2356, -32767}, {15750, 2752}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(DefaultWave[c.frame].Left, c.sample);
        EXPECT_EQ(DefaultWave[c.frame].Right, c.sample);
    }
}

} // namespace
