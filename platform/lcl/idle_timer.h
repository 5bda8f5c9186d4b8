#pragma once
#include "platform/lcl/classes.h"

#include <cstdint>
#include <memory>

class QTimer;

// A periodic timer on the user-interface thread: while enabled, OnTimer runs
// every Interval milliseconds from the message loop. Switching it on starts
// the interval afresh, so a handler that switches it off and on again gets
// its next tick one interval after it ends.
class TIdleTimer : public TObject {
public:
    TIdleTimer();
    ~TIdleTimer() override;
    TIdleTimer(const TIdleTimer&) = delete;
    TIdleTimer& operator=(const TIdleTimer&) = delete;

    uint32_t Interval() const { return interval_; }
    // 0 stops the ticks while keeping the timer enabled.
    void SetInterval(uint32_t milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

    // Runs one tick at once when the timer is enabled, as the message loop
    // would; false when it is off.
    bool Tick();

private:
    void Restart();

    uint32_t interval_ = 1000;
    bool enabled_ = true;
    std::unique_ptr<QTimer> timer_;
};

// Tests step timers by hand: while on, no timer ticks by itself and only
// TIdleTimer::Tick runs OnTimer.
void UseManualTimers(bool on);
