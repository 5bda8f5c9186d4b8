/*
 * Drives each TIdleTimer by a QTimer; its timeout runs Tick, which fires OnTimer through
 * CallNotifyEvent. Every change of interval or enabled state goes through Restart, which stops the
 * QTimer and starts it afresh unless manual timers are on.
 */
#include "platform/lcl/idle_timer.h"

#include "platform/lcl/forms.h"
#include "platform/lcl/qt_application.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

std::atomic<bool> manualTimers{false};

} // namespace

void UseManualTimers(bool on)
{
    manualTimers = on;
}

TIdleTimer::TIdleTimer()
{
    EnsureQtApplication();
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Tick(); });
    Restart();
}

TIdleTimer::~TIdleTimer() = default;

void TIdleTimer::SetInterval(uint32_t milliseconds)
{
    if (milliseconds == interval_)
        return;
    interval_ = milliseconds;
    Restart();
}

void TIdleTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

bool TIdleTimer::Tick()
{
    if (!enabled_ || interval_ == 0)
        return false;
    // An error of one tick goes to the application, as the message loop's do.
    CallNotifyEvent(OnTimer, this);
    return true;
}

void TIdleTimer::Restart()
{
    timer_->stop();
    // QTimer takes an int, so intervals above INT32_MAX are cut to it: 4294967295 ms becomes
    // 2147483647.
    if (enabled_ && interval_ > 0 && !manualTimers)
        timer_->start(int(std::min<uint32_t>(interval_, INT32_MAX)));
}
