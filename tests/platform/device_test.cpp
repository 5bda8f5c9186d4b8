#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/host/lock_wait.h"
#include "platform/host/termination_signals.h"
#include "platform/wince/display.h"
#include "platform/wince/nled.h"
#include "platform/wince/thread_priority.h"
#include "platform/wince/tick_count.h"
#include "tests/support/device_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

DEVMODEW OrientationMode(DWORD orientation)
{
    DEVMODEW mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    return mode;
}

TEST(DeviceFolder, IsMadeForTheUserOnly)
{
    TestDeviceFolder device;
    const std::string nested = device.Path() + "/a/b";
    setenv("ZANDROVEL_DEVICE_DIR", nested.c_str(), 1);
    EXPECT_EQ(DeviceDir(), nested);
    struct stat info {};
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(DeviceFolder, ThatOthersMayWriteIsNotUsed)
{
    TestDeviceFolder device;
    ASSERT_EQ(chmod(device.Path().c_str(), 0770), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DeviceDir(), "");
    EXPECT_EQ(DeviceFile("registry.reg"), "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find(device.Path() + ":"), said.rfind(device.Path() + ":")) << "said once: " << said;
    EXPECT_NE(said.find(device.Path() + ":"), std::string::npos) << said;
    ASSERT_EQ(chmod(device.Path().c_str(), 0700), 0);
    EXPECT_EQ(DeviceDir(), device.Path());
}

// A copy stopped while it held the device lock must not hold up a program
// that is being ended.
TEST(DeviceLockTest, IsGivenUpOnceTheProgramIsBeingEnded)
{
    TestDeviceFolder device;
    const int held = open(device.File("device.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EXIT(
        {
            CatchTerminationSignals();
            raise(SIGTERM);
            const auto start = std::chrono::steady_clock::now();
            const bool taken = DeviceLock(true).Taken();
            const bool soon = std::chrono::steady_clock::now() - start < EndingLimit;
            const bool takenAgain = DeviceLock(false).Taken();
            _exit(!taken && !takenAgain && soon ? 0 : 1); // no leak check in a forked child
        },
        testing::ExitedWithCode(0), "");
    close(held);
    EXPECT_TRUE(DeviceLock(true).Taken());
}

struct ValuesCase {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, int64_t>> values;
};

TEST(DeviceValuesTest, AreTheLinesOfKeyAndWholeNumber)
{
    const ValuesCase cases[] = {
        {"in order, a key more than once", "Pid=7\nStarted=9\nPid=8\n", {{"Pid", 7}, {"Started", 9}, {"Pid", 8}}},
        {"negative, CRLF, no last line end", "A=-1\r\nB=2", {{"A", -1}, {"B", 2}}},
        {"not a whole number", "A= 1\nB=1x\nC=\nD=+1\nE=99999999999999999999\n", {}},
        {"not a key", "=1\njust words\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDeviceFolder device;
        std::ofstream(device.File("values.txt"), std::ios::binary) << c.text;
        const auto values = ReadDeviceValues(device.File("values.txt"));
        ASSERT_TRUE(values);
        std::vector<std::pair<std::string, int64_t>> read;
        for (const auto& value : *values)
            read.emplace_back(value.Key, value.Number);
        EXPECT_EQ(read, c.values);
    }
}

TEST(DeviceValuesTest, AFileLargerThanADeviceFileIsNotRead)
{
    TestDeviceFolder device;
    const std::string path = device.File("values.txt");
    std::ofstream(path, std::ios::binary) << std::string(DeviceFileLimit, '\n') << "A=1\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadDeviceValues(path));
    EXPECT_FALSE(ReadDeviceValues(path));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(path + ": larger than"), std::string::npos) << said;
    EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
}

TEST(Display, RecordLaysOutAsTheHandheldExpects)
{
    DEVMODEW mode = OrientationMode(DMDO_180);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&mode);
    EXPECT_EQ(bytes[68] | bytes[69] << 8, 192);
    EXPECT_EQ(bytes[72] | bytes[73] << 8 | bytes[74] << 16 | bytes[75] << 24, 0x00800000);
    EXPECT_EQ(bytes[188], 2);
}

TEST(Display, TakesTheOrientationAtOnce)
{
    TestDeviceFolder device;
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
    for (const DWORD orientation : {DMDO_90, DMDO_180, DMDO_270, DMDO_0}) {
        DEVMODEW mode = OrientationMode(orientation);
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(EmulatedDisplayOrientation(), orientation);
    }
}

TEST(Display, RefusesWhatItCannotShowAndKeepsItsOrientation)
{
    TestDeviceFolder device;
    DEVMODEW good = OrientationMode(DMDO_90);
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &good, 0, 0, nullptr), DISP_CHANGE_SUCCESSFUL);

    struct Case {
        const char* name;
        DEVMODEW mode;
        DWORD flags;
        LONG result;
    };
    DEVMODEW minusOne = OrientationMode(static_cast<DWORD>(-1));
    DEVMODEW degrees = OrientationMode(90);
    DEVMODEW shortRecord = OrientationMode(DMDO_180);
    shortRecord.dmSize = 124;
    DEVMODEW otherField = OrientationMode(DMDO_180);
    otherField.dmFields |= 0x1;
    const Case cases[] = {
        {"orientation -1", minusOne, 0, DISP_CHANGE_BADMODE},
        {"degrees", degrees, 0, DISP_CHANGE_BADMODE},
        {"short record", shortRecord, 0, DISP_CHANGE_BADPARAM},
        {"other field", otherField, 0, DISP_CHANGE_BADMODE},
        {"flags", OrientationMode(DMDO_180), 2, DISP_CHANGE_BADFLAGS},
    };
    for (auto c : cases) {
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &c.mode, 0, c.flags, nullptr), c.result) << c.name;
        EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_90) << c.name;
    }
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, nullptr, 0, 0, nullptr), DISP_CHANGE_BADPARAM);
    std::ofstream(device.File("display.txt")) << "DisplayOrientation=banana\n";
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
}

TEST(ThreadPriority, IsRecordedPerThread)
{
    TestDeviceFolder device;
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
    int other = -1;
    std::thread([&] { other = GetThreadPriority(GetCurrentThread()); }).join();
    EXPECT_EQ(other, THREAD_PRIORITY_NORMAL);

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 8));
    EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(1), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);

    std::vector<std::string> journal;
    for (const auto& entry : ReadDeviceJournal())
        if (entry.Subject == "priority")
            journal.push_back(entry.Value);
    EXPECT_EQ(journal, (std::vector<std::string>{"7", "2"}));
}

TEST(NotificationLeds, FreshDeviceHasTwo)
{
    TestDeviceFolder device;
    NLED_COUNT_INFO count{0xDEAD};
    ASSERT_TRUE(NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count));
    EXPECT_EQ(count.cLeds, 2u);
    EXPECT_FALSE(NLedGetDeviceInfo(1, &count));
    EXPECT_FALSE(NLedGetDeviceInfo(NLED_COUNT_INFO_ID, nullptr));
}

TEST(NotificationLeds, EachChangeIsRecordedWithItsTime)
{
    TestDeviceFolder device;
    SetEmulatedLedCount(3);
    UseManualClock(true, 1000);
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = 2;
    settings.OffOnBlink = 1;
    EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    EXPECT_EQ(EmulatedLedState(2), 1);
    EXPECT_EQ(EmulatedLedState(1), 0);
    AdvanceManualClock(5);
    settings.OffOnBlink = 0;
    EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    UseManualClock(false);

    const auto changes = EmulatedLedChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].Led, 2u);
    EXPECT_EQ(changes[0].State, 1);
    EXPECT_EQ(changes[0].Ticks, 1000u);
    EXPECT_EQ(changes[1].State, 0);
    EXPECT_EQ(changes[1].Ticks, 1005u);
}

TEST(NotificationLeds, RefusesLedsAndStatesTheDeviceLacks)
{
    TestDeviceFolder device;
    struct Case {
        UINT id;
        UINT led;
        INT state;
    };
    const Case cases[] = {{NLED_SETTINGS_INFO_ID, 2, 1},
                          {NLED_SETTINGS_INFO_ID, 0xFFFFFFFF, 1},
                          {NLED_SETTINGS_INFO_ID, 0, 3},
                          {NLED_SETTINGS_INFO_ID, 0, -1},
                          {1, 0, 1}};
    for (const auto& c : cases) {
        NLED_SETTINGS_INFO settings{};
        settings.LedNum = c.led;
        settings.OffOnBlink = c.state;
        EXPECT_FALSE(NLedSetDevice(c.id, &settings)) << c.id << " " << c.led << " " << c.state;
    }
    EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, nullptr));
    EXPECT_TRUE(EmulatedLedChanges().empty());

    SetEmulatedLedCount(0);
    NLED_COUNT_INFO count{7};
    NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count);
    EXPECT_EQ(count.cLeds, 0u);
    std::ofstream(device.File("leds.txt")) << "Count=lots\nLed0=9\n";
    EXPECT_EQ(EmulatedLedCount(), 2u) << "an unreadable count is a fresh device's";
    EXPECT_EQ(EmulatedLedState(0), 0);
}

TEST(DeviceFiles, ThatAreNotRegularFilesAreReadAsMissingAndKept)
{
    TestDeviceFolder device;
    for (const char* name : {"display.txt", "leds.txt", "journal.txt"})
        ASSERT_EQ(mkfifo(device.File(name).c_str(), 0600), 0) << name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
    DEVMODEW mode = OrientationMode(DMDO_90);
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr), DISP_CHANGE_FAILED);
    EXPECT_EQ(EmulatedLedCount(), 2u);
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = 1;
    settings.OffOnBlink = 1;
    EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE)) << "journalling does not block";
    EXPECT_TRUE(ReadDeviceJournal().empty());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* name : {"display.txt", "leds.txt"}) {
        struct stat info {};
        ASSERT_EQ(lstat(device.File(name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
        const std::string path = device.File(name);
        EXPECT_NE(said.find(path + ": not a regular file"), std::string::npos) << said;
        EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
    }
}

} // namespace
