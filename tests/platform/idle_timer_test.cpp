/*
 * Checks TIdleTimer in two modes: with UseManualTimers(true) it fires only when Tick() is called,
 * otherwise the Qt event loop runs its OnTimer handler at the interval. Tick reports whether the
 * timer fired, which needs it enabled with a non-zero interval, with or without a handler.
 * TearDown turns manual mode off again, because a free function sets the mode rather than each
 * timer.
 */
#include "platform/lcl/idle_timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

// Runs the message loop until Done holds or Limit milliseconds have passed.
template <class Done>
void RunMessagesUntil(Done done, int limit)
{
    // Each processEvents call waits at most 5 ms, so done is checked again at least that often and
    // limit bounds the whole run.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

class IdleTimerTest : public testing::Test {
protected:
    void TearDown() override { UseManualTimers(false); }
};

TEST_F(IdleTimerTest, TickRunsTheHandlerOnlyWhileEnabledWithAnInterval)
{
    UseManualTimers(true);
    TIdleTimer timer;
    int ticks = 0;
    TObject* sender = nullptr;
    timer.OnTimer = [&](TObject* s) {
        ++ticks;
        sender = s;
    };
    EXPECT_TRUE(timer.Enabled());
    // A new timer is enabled, with a 1000 ms interval.
    EXPECT_EQ(timer.Interval(), 1000u);

    EXPECT_TRUE(timer.Tick());
    EXPECT_EQ(ticks, 1);
    // The handler receives the timer itself as its sender.
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Tick());
    timer.SetEnabled(true);
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Tick());
    EXPECT_EQ(ticks, 1);

    timer.SetInterval(35);
    timer.OnTimer = nullptr;
    // Without a handler, Tick still returns true.
    EXPECT_TRUE(timer.Tick());
}

TEST_F(IdleTimerTest, TicksFromTheMessageLoopAndStopsWhenSwitchedOff)
{
    TIdleTimer timer;
    timer.SetInterval(5);
    int ticks = 0;
    // The game's pattern: off while the handler works, on again at its end.
    timer.OnTimer = [&](TObject*) {
        timer.SetEnabled(false);
        ++ticks;
        timer.SetEnabled(true);
    };
    RunMessagesUntil([&] { return ticks >= 3; }, 5000);
    EXPECT_GE(ticks, 3);

    // After the handler's own off and on switching, a switch-off from outside must stop all ticks
    // over the next 50 ms.
    timer.SetEnabled(false);
    const int stopped = ticks;
    RunMessagesUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(IdleTimerTest, ManualTimersNeverTickByThemselves)
{
    UseManualTimers(true);
    TIdleTimer timer;
    timer.SetInterval(1);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    RunMessagesUntil([] { return false; }, 50);
    EXPECT_EQ(ticks, 0);
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

TEST_F(IdleTimerTest, AnErrorInOneTickDoesNotStopTheNext)
{
    TIdleTimer timer;
    timer.SetInterval(2);
    int ticks = 0;
    // The handler throws every time, so reaching a second tick shows that the exception does not
    // stop the timer.
    timer.OnTimer = [&](TObject*) {
        ++ticks;
        throw std::runtime_error("step failed");
    };
    RunMessagesUntil([&] { return ticks >= 2; }, 5000);
    EXPECT_GE(ticks, 2);
}

} // namespace
