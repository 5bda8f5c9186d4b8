#include "platform/lcl/units.h"
#include "platform/wince/tick_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string trace;

TEST(Units, EndRoutinesRunInReverseOrder)
{
    trace.clear();
    InitializeUnit([] { trace += "a"; }, [] { trace += "A"; });
    InitializeUnit([] { trace += "b"; }, nullptr);
    InitializeUnit([] { trace += "c"; }, [] { trace += "C"; });
    FinalizeUnits();
    EXPECT_EQ(trace, "abcCA");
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
    Sleep(35);
    EXPECT_EQ(GetTickCount(), 4035u);
    AdvanceManualClock(10);
    EXPECT_EQ(GetTickCount(), 4045u);
    UseManualClock(false);
    const uint32_t before = GetTickCount();
    Sleep(2);
    EXPECT_GE(GetTickCount() - before, 1u);
}

} // namespace
