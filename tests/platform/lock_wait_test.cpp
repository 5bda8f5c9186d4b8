#include "platform/host/device_state.h"
#include "platform/host/lock_wait.h"
#include "platform/host/termination_signals.h"
#include "platform/host/user_file.h"
#include "tests/support/case_name.h"
#include "tests/support/device_folder.h"
#include "tests/support/lock_holder.h"
#include "tests/support/process_stat.h"
#include "tests/support/program_process.h"
#include "tests/support/system_call_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// How the waits for the device lock and for a user file's lock end when
// another process keeps the lock, before and after a termination signal.

namespace {

using std::chrono::milliseconds;
using Kind = TLockHolder::Kind;

enum class Lock { Device, UserFile };
enum class Signal {
    BeforeTheWait,
    DuringTheWait,
    AgainAndAgainDuringTheWait, // a second, a third, ... as at logout
};
enum class Waiter {
    OnTheMainThread,
    OnASecondThread,
    WithoutATimer, // tries again now and then instead
};
// Waiting, on a loaded machine, may go on a little past the wait's limit.
constexpr milliseconds WakeMargin{1000};
// Less than any limit, so that a signal comes while the wait still runs.
constexpr milliseconds SignalsApart{800};
static_assert(SignalsApart < UserFileEndingWait && SignalsApart < DeviceEndingWait);
constexpr milliseconds Never = TLockHolder::Never;

struct LockWaitCase : NamedCase {
    Lock lock;
    Kind holder;
    Signal signal;
    milliseconds letGoAfterSignal; // Never: a holder stopped or stuck
    bool taken;
    Waiter waiter = Waiter::OnTheMainThread;
};

// Told by a waiter just before its wait begins: the thread that waits.
bool Announce(int fd)
{
    const auto thread = static_cast<pid_t>(syscall(SYS_gettid));
    return write(fd, &thread, sizeof thread) == sizeof thread;
}

// Once a waiter has announced its wait on Fd, until its thread is asleep in it.
bool UntilAsleepInItsWait(int fd)
{
    pid_t thread = 0;
    return read(fd, &thread, sizeof thread) == sizeof thread && WaitFor([&] { return StateOf(thread) == 'S'; });
}

milliseconds EndingWait(Lock lock)
{
    return lock == Lock::Device ? DeviceEndingWait : UserFileEndingWait;
}

struct WaitOutcome {
    bool Taken = false;
    milliseconds AfterSignal{}; // as the waiter counts it, from the signal it took as the first
    milliseconds AfterFirstSignal = milliseconds::max(); // as the test counts it, when it sent one
};

class LockWait : public testing::TestWithParam<LockWaitCase> {
protected:
    std::string LockPath() const
    {
        return GetParam().lock == Lock::Device ? device.File("device.lock") : device.File("settings.Ini.lock");
    }

    // Waits in a process of its own for the exclusive lock, and tells how it ended.
    std::optional<WaitOutcome> Wait(TLockHolder& holder)
    {
        const LockWaitCase& c = GetParam();
        int result[2] = {-1, -1};
        if (pipe2(result, O_CLOEXEC) != 0)
            return std::nullopt;
        const std::string path = LockPath();
        TChildProcess waiter([&] {
            if (c.waiter == Waiter::WithoutATimer && !FailSystemCall(SYS_timer_create, EAGAIN))
                return 1;
            CatchTerminationSignals();
            if (c.signal == Signal::BeforeTheWait)
                raise(SIGTERM);
            bool taken = false;
            const auto wait = [&] {
                if (c.signal == Signal::BeforeTheWait || Announce(result[1]))
                    taken = c.lock == Lock::Device ? DeviceLock(true).Taken() : UserFileLock(path, true).Taken();
            };
            if (c.waiter == Waiter::OnASecondThread)
                std::thread(wait).join();
            else
                wait();
            const auto asked = TerminationRequestTime();
            const WaitOutcome outcome{
                taken, asked ? std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - *asked)
                             : milliseconds::max()};
            return write(result[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 1;
        });
        close(result[1]);
        pollfd told{result[0], POLLIN, 0};
        std::optional<Clock::time_point> signalled;
        if (c.signal != Signal::BeforeTheWait) {
            EXPECT_TRUE(UntilAsleepInItsWait(result[0])) << "it began its wait";
            signalled = Clock::now();
            kill(waiter.Pid(), SIGTERM);
        }
        if (c.signal == Signal::AgainAndAgainDuringTheWait) {
            // Until the end must have come.
            const auto mustHaveEnded = *signalled + EndingWait(c.lock) + WakeMargin;
            while (Clock::now() + SignalsApart < mustHaveEnded &&
                   poll(&told, 1, static_cast<int>(SignalsApart.count())) == 0)
                kill(waiter.Pid(), SIGTERM);
        }
        holder.LetGoAfter(c.letGoAfterSignal);
        WaitOutcome outcome;
        const bool ended =
            poll(&told, 1, StartTimeoutMs) == 1 && read(result[0], &outcome, sizeof outcome) == sizeof outcome;
        close(result[0]);
        if (!ended)
            return std::nullopt; // still waiting: the child is killed
        if (signalled)
            outcome.AfterFirstSignal = std::chrono::duration_cast<milliseconds>(Clock::now() - *signalled);
        EXPECT_EQ(waiter.Wait(StartTimeoutMs), 0);
        return outcome;
    }

    TestDeviceFolder device;
};

TEST_P(LockWait, EndsAtTheLimitAfterASignalOnlyWhenTheHolderKeepsIt)
{
    const LockWaitCase& c = GetParam();
    TLockHolder holder(LockPath(), c.holder, milliseconds(200));
    ASSERT_TRUE(holder.Held());
    const auto outcome = Wait(holder);
    ASSERT_TRUE(outcome) << "the wait ended";
    EXPECT_EQ(outcome->Taken, c.taken);
    if (c.taken) {
        EXPECT_LT(outcome->AfterSignal, EndingWait(c.lock)) << "taken once the holder let go";
    } else {
        EXPECT_GE(outcome->AfterSignal, EndingWait(c.lock)) << "the whole limit, counted from the signal";
        EXPECT_LT(outcome->AfterSignal, EndingWait(c.lock) + WakeMargin);
        if (c.signal != Signal::BeforeTheWait) {
            EXPECT_LT(outcome->AfterFirstSignal, EndingWait(c.lock) + WakeMargin) << "counted from the first signal";
        }
    }
}

// A case a row or two, read as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    LockWait, LockWait,
    testing::Values(
        LockWaitCase{{"AStuckDeviceLockHolderIsGivenUp"},
                     Lock::Device, Kind::Exclusive, Signal::DuringTheWait, Never, false},
        LockWaitCase{{"AStuckUserFileLockHolderIsGivenUpFirst"},
                     Lock::UserFile, Kind::Exclusive, Signal::BeforeTheWait, Never, false},
        LockWaitCase{{"ADeviceLockHolderThatLetsGoSoonAfterTheSignalIsWaitedFor"},
                     Lock::Device, Kind::Exclusive, Signal::DuringTheWait, milliseconds(100), true},
        LockWaitCase{{"AUserFileLockHolderThatLetsGoSoonAfterTheSignalIsWaitedFor"},
                     Lock::UserFile, Kind::Exclusive, Signal::DuringTheWait, milliseconds(100), true},
        // A copy that holds it for its own end on a slow machine.
        LockWaitCase{{"ADeviceLockHolderThatTakesMostOfTheLimitIsWaitedFor"},
                     Lock::Device, Kind::Exclusive, Signal::DuringTheWait, DeviceEndingWait * 3 / 4, true},
        // Before the signal it may be had in a gap already.
        LockWaitCase{{"AReaderThatComesBackAgainAndAgainDoesNotKeepTheDeviceLock"},
                     Lock::Device, Kind::RepeatedReader, Signal::BeforeTheWait, Never, true},
        LockWaitCase{{"WithoutATimerAStuckHolderIsGivenUpAllTheSame"},
                     Lock::Device, Kind::Exclusive, Signal::DuringTheWait, Never, false, Waiter::WithoutATimer},
        LockWaitCase{{"WithoutATimerAHolderThatLetsGoIsWaitedForAllTheSame"},
                     Lock::UserFile, Kind::Exclusive, Signal::DuringTheWait, milliseconds(100), true,
                     Waiter::WithoutATimer},
        // Each further signal would otherwise put the end off again.
        LockWaitCase{{"FurtherSignalsDoNotPutOffTheEnd"},
                     Lock::Device, Kind::Exclusive, Signal::AgainAndAgainDuringTheWait, Never, false},
        LockWaitCase{{"AStuckHolderIsGivenUpByAWaiterOnASecondThread"},
                     Lock::Device, Kind::Exclusive, Signal::DuringTheWait, Never, false, Waiter::OnASecondThread},
        LockWaitCase{{"AHolderThatLetsGoIsWaitedForByAWaiterOnASecondThread"},
                     Lock::UserFile, Kind::Exclusive, Signal::DuringTheWait, milliseconds(100), true,
                     Waiter::OnASecondThread}),
    CaseName());
// clang-format on

// A file system without locks (some network ones) refuses every flock: the
// program goes on unlocked, so that its files are still saved and the
// device is still put back, also once it is being ended.
TEST(LockWaitWithoutLocks, GoesOnUnlocked)
{
    constexpr int NoFilter = 2;
    for (const int error : {ENOLCK, EINVAL}) {
        SCOPED_TRACE(error);
        TestDeviceFolder device;
        const std::string settingsLock = device.File("settings.Ini.lock");
        TChildProcess waiter([&] {
            if (!FailSystemCall(SYS_flock, error))
                return NoFilter;
            CatchTerminationSignals();
            const auto bothTaken = [&] { return DeviceLock(true).Taken() && UserFileLock(settingsLock, true).Taken(); };
            const bool before = bothTaken();
            raise(SIGTERM);
            return before && bothTaken() ? 0 : 1;
        });
        const auto exitCode = waiter.Wait(StartTimeoutMs);
        ASSERT_TRUE(exitCode) << "the wait ended";
        if (*exitCode == NoFilter)
            GTEST_SKIP() << "this kernel takes no seccomp filter";
        EXPECT_EQ(*exitCode, 0) << "a lock was taken as not had";
    }
}

// Asleep, not polling: a copy that waits long for another costs nothing.
TEST(LockWaitCost, AWaiterUsesLessThanOnePercentOfACore)
{
    TestDeviceFolder device;
    TLockHolder holder(device.File("device.lock"), Kind::Exclusive);
    ASSERT_TRUE(holder.Held());
    int waiting[2] = {-1, -1};
    ASSERT_EQ(pipe2(waiting, O_CLOEXEC), 0);
    TChildProcess waiter([&] { return Announce(waiting[1]) && DeviceLock(true).Taken() ? 0 : 1; });
    close(waiting[1]);
    ASSERT_TRUE(UntilAsleepInItsWait(waiting[0]));
    close(waiting[0]);
    constexpr auto Span = std::chrono::seconds(2);
    const long before = CpuTicks(waiter.Pid());
    std::this_thread::sleep_for(Span);
    const long used = CpuTicks(waiter.Pid()) - before;
    EXPECT_LE(used, sysconf(_SC_CLK_TCK) * Span.count() / 100) << "clock ticks in " << Span.count() << " s";
    holder.LetGo();
    EXPECT_EQ(waiter.Wait(StartTimeoutMs), 0) << "it took the lock once it was let go";
}

// ---- A wake that comes before the sleep ----

// Waits that begin microseconds before their limit, a little earlier each
// time: somewhere in between, the timer's wake comes after the wait's look
// at the clock and before it is asleep in flock. Each must still end at its
// limit.
TEST(LockWaitWake, AWakeThatComesBeforeTheWaiterSleepsStillEndsTheWait)
{
    constexpr int Waits = 400;
    constexpr auto EarlierEachTime = std::chrono::nanoseconds(125);
    constexpr milliseconds Apart{2}; // the limits of the waits, one after the other
    TestDeviceFolder device;
    const std::string path = device.File("device.lock");
    TLockHolder holder(path, Kind::Exclusive);
    ASSERT_TRUE(holder.Held());
    TChildProcess waiter([&] {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return 2;
        CatchTerminationSignals();
        raise(SIGTERM);
        const auto asked = TerminationRequestTime();
        if (!asked)
            return 2;
        for (int wait = 1; wait <= Waits; ++wait) {
            const milliseconds limit = Apart * wait;
            const auto deadline = *asked + limit;
            const auto begin = deadline - EarlierEachTime * wait;
            while (std::chrono::steady_clock::now() < begin) {}
            if (WaitForLock(fd, LOCK_EX, limit))
                return 3;
            if (std::chrono::steady_clock::now() > deadline + WakeMargin)
                return 4;
        }
        return 0;
    });
    EXPECT_EQ(waiter.Wait(10000), 0) << "3: taken from a stuck holder, 4: ended late, none: still asleep";
}

} // namespace
