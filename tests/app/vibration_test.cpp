#include "app/app.h"
#include "app/vibration.h"
#include "platform/wince/nled.h"
#include "platform/wince/tick_count.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/error_lines.h"
#include "tests/support/fresh_run.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class VibrationTest : public testing::Test {
protected:
    VibrationTest() { UseManualClock(true, 5000); }
    ~VibrationTest() override { UseManualClock(false); }

    TestDeviceFolder device;
    // Vibrate uses no field of TApp; a second copy's window is not looked for.
    TApp app{u"vibration", 0, 0, false};
};

struct PulseCase {
    int32_t milliseconds;
    uint32_t onFor;
};

TEST_F(VibrationTest, APulseSwitchesOnlyTheLastLedOnForItsLength)
{
    SetEmulatedLedCount(4);
    for (const PulseCase c : {PulseCase{0, 0}, PulseCase{8, 8}, PulseCase{-5, 0}}) {
        SCOPED_TRACE(c.milliseconds);
        const size_t before = EmulatedLedChanges().size();
        const uint32_t start = GetTickCount();
        app.Vibrate(c.milliseconds);
        const auto all = EmulatedLedChanges();
        ASSERT_EQ(all.size(), before + 2);
        const LedChange on = all[before];
        const LedChange off = all[before + 1];
        EXPECT_EQ(on.Led, 3u);
        EXPECT_EQ(on.State, 1);
        EXPECT_EQ(on.Ticks, start);
        EXPECT_EQ(off.Led, 3u);
        EXPECT_EQ(off.State, 0);
        EXPECT_EQ(off.Ticks - on.Ticks, c.onFor);
        EXPECT_EQ(GetTickCount() - start, c.onFor) << "returns once the pulse is over";
        EXPECT_EQ(EmulatedLedState(3), 0);
    }
}

// A pulse in every game step must not wait for the disk: only the record,
// which the start after a kill needs, is synced.
TEST_F(VibrationTest, OnlyTheRecordOfTheVibratorWaitsForTheDisk)
{
    app.Vibrate(0); // the vibrator's LED is in the record
    const size_t before = EmulatedLedChanges().size();
    const TFreshRunDeathTests fresh; // the vibrator's report not made yet
    EXPECT_EXIT(
        {
            for (const long call : {SYS_fsync, SYS_fdatasync, SYS_mkdir, SYS_mkdirat})
                if (!FailSystemCall(call, EIO))
                    _exit(2);
            for (int pulse = 0; pulse < 3; ++pulse)
                app.Vibrate(0);
            const bool pulsed = EmulatedLedChanges().size() == before + 6 && EmulatedLedState(1) == 0;
            SetEmulatedLedCount(3); // the vibrator is another LED, which must be recorded first
            app.Vibrate(0);
            const bool heldOff = EmulatedLedChanges().size() == before + 6 && EmulatedLedState(2) == 0;
            _exit(pulsed && heldOff ? 0 : 1); // no leak check in a forked child
        },
        testing::ExitedWithCode(0), "the vibrator stays off");
}

TEST_F(VibrationTest, OnAndOffSwitchTheVibratorAlone)
{
    VibrateOn();
    EXPECT_EQ(EmulatedLedState(1), 1);
    EXPECT_EQ(EmulatedLedState(0), 0) << "the notification LED stays off";
    VibrateOff();
    EXPECT_EQ(EmulatedLedState(1), 0);
}

TEST_F(VibrationTest, ADeviceWithoutLedsDoesNotVibrate)
{
    SetEmulatedLedCount(0);
    app.Vibrate(8);
    EXPECT_TRUE(EmulatedLedChanges().empty());
}

TEST(VibrationRealTime, APulseWaitsItsLength)
{
    TestDeviceFolder device;
    TApp app{u"vibration", 0, 0, false};
    const uint32_t start = GetTickCount();
    app.Vibrate(8);
    EXPECT_GE(GetTickCount() - start, 8u);
    const auto changes = EmulatedLedChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_GE(changes[1].Ticks - changes[0].Ticks, 8u);
}

TEST(VibrationKilledRun, TheVibratorThatAKilledRunLeftOnIsSwitchedOffByTheNextStart)
{
    TestDeviceFolder device;
    SetEmulatedLedCount(3);
    EXPECT_EXIT(
        {
            TApp killed(u"vibration", 0, 0, false);
            VibrateOn();
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(EmulatedLedState(2), 1) << "left on";
    const size_t before = EmulatedLedChanges().size();

    TApp next{u"vibration", 0, 0, false};
    EXPECT_EQ(EmulatedLedState(2), 0);
    const auto changes = EmulatedLedChanges();
    ASSERT_EQ(changes.size(), before + 1);
    EXPECT_EQ(changes.back().Led, 2u);
    EXPECT_EQ(changes.back().State, 0);
}

// ---- Several copies, each of which may vibrate ----

class VibrationSeveralCopies : public testing::Test {
protected:
    TestDeviceFolder device;
};

TEST_F(VibrationSeveralCopies, ACopyThatVibratedLeavesTheDeviceToOneThatStillRuns)
{
    int ready[2] = {-1, -1};
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    TChildProcess first([&] {
        TApp app(u"first", 0, 0, false);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            return 1;
        pause();
        return 0;
    });
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the first copy holds the device";
    close(ready[0]);
    {
        TApp second(u"second", 0, 0, false);
        second.Vibrate(0);
    }
    EXPECT_EQ(AutoOrientationNow(), 0u) << "left forced for the first copy";
    EXPECT_NE(ReadTextFile(device.File("restore.txt")).find("Pid=" + std::to_string(first.Pid()) + "\n"),
              std::string::npos);
}

TEST_F(VibrationSeveralCopies, TheLastCopySwitchesOffTheVibratorAKilledCopyLeftOn)
{
    SetEmulatedLedCount(3);
    auto first = std::make_unique<TApp>(u"first", 0, 0, false);
    EXPECT_EXIT(
        {
            TApp second(u"second", 0, 0, false);
            VibrateOn();
            raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(EmulatedLedState(2), 1) << "left on";
    first.reset();
    EXPECT_EQ(EmulatedLedState(2), 0);
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
}

// Were it switched on, a kill would leave it on: no start could know of it.
TEST(VibrationKilledRun, AVibratorWhoseLedCannotBeRecordedStaysOff)
{
    TestDeviceFolder device;
    SetEmulatedLedCount(3);
    TApp app{u"vibration", 0, 0, false};
    const std::string record = device.File("restore.txt");
    ASSERT_TRUE(std::filesystem::remove(record));
    ASSERT_TRUE(std::filesystem::create_directory(record)); // cannot be written
    testing::internal::CaptureStderr();
    VibrateOn();
    EXPECT_EQ(EmulatedLedState(2), 0);
    app.Vibrate(0);
    for (const LedChange& change : EmulatedLedChanges())
        EXPECT_EQ(change.State, 0) << "never switched on";
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the vibrator stays off"), std::string::npos) << said;
    EXPECT_EQ(said.find("the vibrator stays off"), said.rfind("the vibrator stays off")) << "said once: " << said;
}

// Without a device folder there is neither a record nor an LED: the
// folder's line says what follows, and the vibrator adds none of its own.
TEST(VibrationKilledRun, WithoutADeviceFolderOnlyTheFoldersLineIsSaid)
{
    const TestDeviceFolder device; // and the environment put back at the end
    // Not a folder, here and in the fresh run alike.
    const std::string unusable = "/dev/null";
    setenv("ZANDROVEL_DEVICE_DIR", unusable.c_str(), 1);
    const TFreshRunDeathTests fresh; // nothing said yet
    EXPECT_EXIT(
        {
            TApp app(u"vibration", 0, 0, false);
            VibrateOn();
            app.Vibrate(0);
            _exit(EmulatedLedState(1) == 0 ? 0 : 1); // no leak check in a forked child
        },
        testing::ExitedWithCode(0), ReportsOnly(unusable + ": not a folder"));
}

} // namespace
