/*
 * Tests unit start and end routines, Halt, and the tick clock. InitializeUnit runs each start
 * routine at once and keeps its end routine; FinalizeUnits runs the kept end routines in reverse.
 * The manual clock moves only through Sleep and AdvanceManualClock. Whether Sleep(0) yields is
 * checked in a death-test child whose sched_yield is made to fail.
 */
#include "platform/lcl/units.h"
#include "platform/wince/thread_priority.h"
#include "platform/wince/tick_count.h"
#include "tests/support/device_folder.h"
#include "tests/support/system_call_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The lambdas capture nothing, so they record the order they run in through this shared string.
std::string trace;

TEST(Units, EndRoutinesRunInReverseOrder)
{
    trace.clear();
    InitializeUnit([] { trace += "a"; }, [] { trace += "A"; });
    InitializeUnit([] { trace += "b"; }, nullptr);
    InitializeUnit([] { trace += "c"; }, [] { trace += "C"; });
    // Starts ran "abc" right away; the ends then run C before A, and the null end routine is
    // skipped.
    FinalizeUnits();
    EXPECT_EQ(trace, "abcCA");
    // A second FinalizeUnits runs nothing, because the end routines are run only once.
    FinalizeUnits();
    EXPECT_EQ(trace, "abcCA");
}

TEST(UnitsDeathTest, HaltRunsTheEndRoutinesOfStartedUnits)
{
    EXPECT_EXIT(
        {
            InitializeUnit(nullptr, [] { fputs("first-ended", stderr); });
            InitializeUnit([] { Halt(3); }, [] { fputs("halting-ended ", stderr); });
            InitializeUnit(nullptr, [] { fputs("never", stderr); });
        },
        testing::ExitedWithCode(3), "halting-ended first-ended");
}

TEST(TickCount, ManualClockAdvancesBySleep)
{
    UseManualClock(true, 4000);
    EXPECT_EQ(GetTickCount(), 4000u);
    // Sleep advances the manual clock by 35 without waiting.
    Sleep(35);
    EXPECT_EQ(GetTickCount(), 4035u);
    AdvanceManualClock(10);
    EXPECT_EQ(GetTickCount(), 4045u);
    UseManualClock(false);
    const uint32_t before = GetTickCount();
    Sleep(2);
    // On the real clock, Sleep(2) has to let at least 1 ms pass.
    EXPECT_GE(GetTickCount() - before, 1u);
}

// Sleep(0) gives the rest of the time slice to ready threads of the caller's
// level, and no other program's thread is above normal.
TEST(TickCount, SleepZeroYieldsOnlyToThreadsOfTheCallersLevel)
{
    struct Case {
        const char* name;
        int level;
        bool yields;
    };
    const Case cases[] = {{"above normal, as the game while active", THREAD_PRIORITY_ABOVE_NORMAL, false},
                          {"normal", THREAD_PRIORITY_NORMAL, true},
                          {"idle", THREAD_PRIORITY_IDLE, true}};
    // SetThreadPriority journals the level, which needs a device folder.
    const TestDeviceFolder device; // where the level is journalled
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                SetThreadPriority(GetCurrentThread(), c.level);
                // A yield shows as the error of the call that yields.
                if (!FailSystemCall(SYS_sched_yield, EXDEV))
                    _exit(2);
                errno = 0;
                Sleep(0);
                _exit((errno == EXDEV) == c.yields ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
