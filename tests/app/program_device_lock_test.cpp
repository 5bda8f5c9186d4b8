#include "app/app.h"
#include "platform/host/device_state.h"
#include "platform/host/lock_wait.h"
#include "platform/host/window_service.h"
#include "platform/wince/display.h"
#include "platform/wince/nled.h"
#include "platform/wince/registry_store.h"
#include "platform/wince/window_api.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/case_name.h"
#include "tests/support/child_environment.h"
#include "tests/support/device_folder.h"
#include "tests/support/error_lines.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The program while another process keeps the device's lock and does not let
// go (a copy stopped or stuck while it held it): a start waits for it only so
// long and then runs, leaving the device alone, so that of starts queued
// behind such a holder exactly one runs; and a copy that plays never stands
// still for it.

namespace {

using std::chrono::milliseconds;
using Kind = TLockHolder::Kind;

constexpr uint32_t UsersAngle = DMDO_180;
// For a loaded machine.
constexpr milliseconds Margin{10000};
constexpr milliseconds EndTimeout = EndingLimit + milliseconds(5000);

Clock::time_point After(milliseconds span)
{
    return Clock::now() + span;
}

class DeviceLockHeld : public testing::Test {
protected:
    DeviceLockHeld()
    {
        RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, UsersAngle);
        RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 1);
        WriteTextFile(device.File("display.txt"), "DisplayOrientation=" + std::to_string(UsersAngle) + "\n");
    }

    // As the user left it: nothing forced, nothing recorded.
    void ExpectTheUsersDevice()
    {
        EXPECT_EQ(AutoOrientationNow(), 1u);
        EXPECT_EQ(EmulatedDisplayOrientation(), UsersAngle);
        EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
    }

    // What Name said is the one line that the device's lock is held.
    void ExpectSaidOnceThatTheDeviceIsLeftAlone(const std::string& name)
    {
        const auto lines = ProgramLines(ReadTextFile(outside.File(name)));
        ASSERT_EQ(lines.size(), 1u) << ReadTextFile(outside.File(name));
        EXPECT_EQ(lines[0].rfind("zandrovel: " + device.File("device.lock") + ": another process holds", 0), 0u)
            << lines[0];
        EXPECT_NE(lines[0].find("leaves the device as it is"), std::string::npos) << lines[0];
    }

    TestDeviceFolder device;
    TTempFolder outside;
};

// ---- A start ----

enum class Holder {
    DeviceLock,
    BothLocks, // as a copy stopped in its own start-up
};
enum class Then { Runs, IsAskedToEnd };

struct HeldAtStartCase : NamedCase {
    Holder holder;
    Then then;
};

class HeldAtStart : public DeviceLockHeld, public testing::WithParamInterface<HeldAtStartCase> {};

TEST_P(HeldAtStart, ShowsAWindowLeavingTheDeviceAloneOrEndsWhenAsked)
{
    const HeldAtStartCase& c = GetParam();
    TLockHolder deviceHolder(device.File("device.lock"), Kind::Exclusive);
    ASSERT_TRUE(deviceHolder.Held());
    std::optional<TLockHolder> lookupHolder;
    if (c.holder == Holder::BothLocks)
        lookupHolder.emplace(device.File("windows.lock"), Kind::Exclusive);
    const auto started = Clock::now();
    Program program(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));

    if (c.then == Then::IsAskedToEnd) {
        ASSERT_TRUE(WaitFor([&] { return ProgramHasOpen(program.Pid(), device.File("device.lock")); }))
            << "it waits for the device";
        const auto signalled = Clock::now();
        kill(program.Pid(), SIGTERM);
        EXPECT_EQ(program.Wait(signalled + EndTimeout), 0) << "ended within the limit";
        EXPECT_TRUE(ProgramLines(ReadTextFile(outside.File("said"))).empty()) << ReadTextFile(outside.File("said"));
        deviceHolder.LetGo();
        ExpectTheUsersDevice();
        return;
    }
    const HWND window = WaitUntilActive(started + StartShownWithin + Margin);
    ASSERT_NE(window, 0u) << "no window";
    ExpectSaidOnceThatTheDeviceIsLeftAlone("said");
    EXPECT_EQ(program.Terminate(After(EndTimeout)), 0);
    deviceHolder.LetGo();
    ExpectTheUsersDevice();
    EXPECT_TRUE(ChangesBy(program.Pid()).empty()) << "nothing journalled under a lock it does not hold";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ProgramDeviceLock, HeldAtStart,
    testing::Values(
        HeldAtStartCase{{"RunsLeavingTheDeviceAlone"}, Holder::DeviceLock, Then::Runs},
        HeldAtStartCase{{"BehindACopyStoppedInItsStartUpRunsLeavingTheDeviceAlone"}, Holder::BothLocks, Then::Runs},
        HeldAtStartCase{{"EndsWithinTheLimitWhenAskedMeanwhile"}, Holder::DeviceLock, Then::IsAskedToEnd}),
    CaseName());
// clang-format on

// ---- Starts queued behind the holder ----

enum class StuckHolder {
    CopyStoppedInItsStartUp, // holds both locks, and there is no window to find
    StoppedRunningCopy,      // holds the device's lock, and its window does not answer
};

struct QueuedCase : NamedCase {
    StuckHolder holder;
    int copies;
};

class QueuedStarts : public DeviceLockHeld, public testing::WithParamInterface<QueuedCase> {};

TEST_P(QueuedStarts, LetExactlyOneCopyRun)
{
    const QueuedCase& c = GetParam();
    std::unique_ptr<Program> stopped;
    if (c.holder == StuckHolder::StoppedRunningCopy) {
        stopped = std::make_unique<Program>();
        ASSERT_TRUE(WaitUntilActivated(stopped->Pid()));
        ASSERT_TRUE(StopWhileIdle(stopped->Pid(), device));
    }
    TLockHolder deviceHolder(device.File("device.lock"), Kind::Exclusive);
    ASSERT_TRUE(deviceHolder.Held());
    std::optional<TLockHolder> lookupHolder;
    if (c.holder == StuckHolder::CopyStoppedInItsStartUp)
        lookupHolder.emplace(device.File("windows.lock"), Kind::Exclusive);

    const auto copies = StartAtOnce(c.copies, [&](int i) { return outside.File("said" + std::to_string(i)); });
    ASSERT_EQ(copies.size(), static_cast<size_t>(c.copies));
    const auto stillRunning = [&] {
        std::vector<int> running;
        for (size_t i = 0; i < copies.size(); ++i)
            if (!copies[i]->Wait(Clock::now()))
                running.push_back(static_cast<int>(i));
        return running;
    };
    const auto deadline = After(StartShownWithin + WindowLookupLockLimit + Margin);
    WaitFor([&] { return stillRunning().size() <= 1; }, deadline);
    const auto running = stillRunning();
    ASSERT_EQ(running.size(), 1u) << "of " << c.copies << " copies queued behind the holder";
    Program& runner = *copies[running.front()];
    ExpectSaidOnceThatTheDeviceIsLeftAlone("said" + std::to_string(running.front()));
    for (const auto& copy : copies) {
        if (copy.get() == &runner)
            continue;
        EXPECT_EQ(copy->Wait(Clock::now()), 0) << "it found the one that runs";
    }

    EXPECT_EQ(runner.Terminate(After(EndTimeout)), 0);
    if (stopped) {
        kill(stopped->Pid(), SIGCONT);
        EXPECT_EQ(stopped->Terminate(After(EndTimeout)), 0);
    }
    deviceHolder.LetGo();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramDeviceLock, QueuedStarts,
    testing::Values(QueuedCase{{"BehindACopyStoppedInItsStartUp"}, StuckHolder::CopyStoppedInItsStartUp, 5},
                    QueuedCase{{"BehindAStoppedRunningCopy"}, StuckHolder::StoppedRunningCopy, 5}),
    CaseName());

// ---- A copy that plays ----

// Full-scale input, so that the laser fires and the vibrator pulses at every step.
void WriteLoudInput(const std::string& path)
{
    constexpr size_t Bytes = size_t{1} << 24; // over a minute at any rate the game takes input at
    std::ofstream(path, std::ios::binary) << std::string(Bytes, '\x7f');
}

size_t PulsesOf(int pid)
{
    size_t pulses = 0;
    for (const auto& state : Only(ChangesBy(pid), "led1"))
        pulses += state == "1" ? 1 : 0;
    return pulses;
}

// Another process takes the lock for a while again and again; the copy
// answers a lookup meanwhile, pulses again once the lock is let go, and a
// pulse is whole: the vibrator is never left on. Killed while the lock is
// held, its record is right for the next start.
TEST_F(DeviceLockHeld, ACopyThatPlaysAnswersWhileAnotherProcessHoldsIt)
{
    constexpr int Holds = 3;
    constexpr milliseconds Hold{1300};
    constexpr milliseconds UntilItsNextPulse{300};
    const std::string input = outside.File("loud.raw");
    WriteLoudInput(input);
    std::optional<Program> copy;
    {
        const SetForChildren driver("SDL_AUDIODRIVER", "disk");
        const SetForChildren in("SDL_DISKAUDIOFILEIN", input);
        const SetForChildren out("SDL_DISKAUDIOFILE", outside.File("sound.raw"));
        copy.emplace(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    }
    const int pid = copy->Pid();
    ASSERT_TRUE(WaitFor([&] { return PulsesOf(pid) >= 5; })) << "it pulses: " << ReadTextFile(outside.File("said"));

    for (int hold = 0; hold <= Holds; ++hold) {
        SCOPED_TRACE(hold);
        const size_t pulses = PulsesOf(pid);
        TLockHolder holder(device.File("device.lock"), Kind::Exclusive);
        ASSERT_TRUE(holder.Held());
        const auto held = Clock::now();
        std::this_thread::sleep_for(UntilItsNextPulse);
        if (hold == Holds) {
            // Killed in the middle of the game, with the lock held elsewhere.
            EXPECT_NE(FindWindowW(u"Window", u"zandrovel"), 0u) << "it answers";
            copy->Kill();
            break;
        }
        if (hold == 0) {
            Program second;
            EXPECT_EQ(second.Wait(), 0) << "a second start finds it and ends";
        } else {
            EXPECT_NE(FindWindowW(u"Window", u"zandrovel"), 0u) << "it answers";
        }
        std::this_thread::sleep_until(held + Hold);
        holder.LetGo();
        EXPECT_TRUE(WaitFor([&] { return PulsesOf(pid) > pulses; })) << "it pulses again";
    }
    const auto states = Only(ChangesBy(pid), "led1");
    ASSERT_FALSE(states.empty());
    for (size_t i = 0; i < states.size(); ++i)
        ASSERT_EQ(states[i], i % 2 == 0 ? "1" : "0") << "on and off by turns, at " << i;
    EXPECT_EQ(EmulatedLedState(1), 0) << "a pulse is whole: the vibrator was off when it was killed";
    EXPECT_EQ(AutoOrientationNow(), 0u) << "left forced";
    EXPECT_NE(ReadTextFile(device.File("restore.txt")).find("Led=1"), std::string::npos) << "recorded";

    Program next;
    ASSERT_TRUE(WaitUntilActivated(next.Pid()));
    EXPECT_EQ(next.Terminate(After(EndTimeout)), 0);
    ExpectTheUsersDevice();
    EXPECT_EQ(EmulatedLedState(1), 0);
}

} // namespace
