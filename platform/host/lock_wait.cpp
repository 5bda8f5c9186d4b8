#include "platform/host/lock_wait.h"

#include "platform/host/termination_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A termination signal may reach any thread, so a waiter asleep in flock
// wakes this often to look whether one has come. Since its limit counts from
// the signal, a look this much later still ends the wait on time.
constexpr auto TerminationLookInterval = std::chrono::milliseconds(500);
static_assert(TerminationLookInterval <= UserFileEndingWait && TerminationLookInterval <= DeviceEndingWait);
// A waiter looks again this often where its timer cannot wake it: without a
// timer, or after a wake that came before the waiter was asleep in flock (a
// wake due within microseconds, or a thread preempted in between), which
// flock would sleep through for ever but for the timer's next wake.
constexpr auto RetryInterval = std::chrono::milliseconds(20);

int WakeSignal()
{
    return SIGRTMIN + 2;
}

void OnWake(int) {}

// Without SA_RESTART, so that the flock the signal interrupts returns.
bool CatchWakeSignal()
{
    static const bool caught = [] {
        struct sigaction action {};
        action.sa_handler = OnWake;
        sigemptyset(&action.sa_mask);
        return sigaction(WakeSignal(), &action, nullptr) == 0;
    }();
    return caught;
}

// Sends the wake signal to the thread that made it, and to no other; the
// signal is let through to that thread while the timer lives.
class WakeTimer {
public:
    WakeTimer()
    {
        if (!CatchWakeSignal())
            return;
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = WakeSignal();
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0)
            return;
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, WakeSignal());
        pthread_sigmask(SIG_UNBLOCK, &wake, &saved_);
        made_ = true;
    }
    ~WakeTimer()
    {
        if (!made_)
            return;
        timer_delete(timer_);
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    bool Made() const { return made_; }

    void WakeAt(Clock::time_point when)
    {
        const Clock::duration in = std::max<Clock::duration>(when - Clock::now(), std::chrono::microseconds(1));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(in);
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(seconds.count());
        spec.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(in - seconds).count());
        spec.it_interval.tv_nsec = static_cast<long>(std::chrono::nanoseconds(RetryInterval).count());
        timer_settime(timer_, 0, &spec, nullptr);
    }

private:
    timer_t timer_{};
    sigset_t saved_{};
    bool made_ = false;
};

// One wait until Wake: asleep in flock, or a try and a short sleep without a
// timer. False when the lock is not taken yet.
bool TryUntil(int fd, int operation, WakeTimer& timer, Clock::time_point wake, bool& noLocks)
{
    int result = 0;
    if (timer.Made()) {
        timer.WakeAt(wake);
        result = flock(fd, operation);
    } else {
        result = flock(fd, operation | LOCK_NB);
        if (result != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            std::this_thread::sleep_until(std::min(wake, Clock::now() + RetryInterval));
            errno = EINTR;
        }
    }
    noLocks = result != 0 && errno != EINTR && errno != EWOULDBLOCK;
    return result == 0;
}

} // namespace

bool WaitForLock(int fd, int operation, std::chrono::milliseconds endingWait, std::optional<Clock::time_point> giveUpAt)
{
    // Mostly nobody holds it, and no timer is needed.
    if (flock(fd, operation | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return true; // a file system without locks
    WakeTimer timer;
    for (;;) {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = now + TerminationLookInterval;
        // Counted from the signal, not from this wait: the waits of one end
        // share the limit, and a holder that makes progress has it all.
        if (const auto asked = TerminationRequestTime()) {
            const Clock::time_point deadline = *asked + endingWait;
            if (now >= deadline)
                return false;
            wake = std::min(wake, deadline);
        }
        if (giveUpAt) {
            if (now >= *giveUpAt)
                return false;
            wake = std::min(wake, *giveUpAt);
        }
        bool noLocks = false;
        if (TryUntil(fd, operation, timer, wake, noLocks) || noLocks)
            return true;
    }
}
