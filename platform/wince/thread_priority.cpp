#include "platform/wince/thread_priority.h"

#include "platform/host/device_state.h"
#include "platform/host/termination_signals.h"
#include "platform/wince/tick_count.h"

#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr intptr_t CurrentThreadPseudoHandle = -2;

// Niceness added to the thread's starting niceness for each level; levels
// above normal add nothing, since raising a thread needs privileges.
constexpr int NiceOffsets[] = {0, 0, 0, 0, 2, 5, 10, 19};

struct ThreadState {
    int Level = THREAD_PRIORITY_NORMAL;
    bool HaveBase = false;
    int BaseNice = 0;
};

thread_local ThreadState state;

pid_t ThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The lowest niceness that this thread may set itself.
int LowestAllowedNice()
{
    if (geteuid() == 0)
        return -20;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 20;
    return 20 - static_cast<int>(limit.rlim_cur);
}

void FollowOnHost(int level)
{
    const pid_t tid = ThreadId();
    if (!state.HaveBase) {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno != 0)
            return;
        state.BaseNice = nice;
        state.HaveBase = true;
    }
    if (LowestAllowedNice() > state.BaseNice)
        return; // the thread could never come back: record only
    // After a request to end, see KeepStartingPriorityForTheEnd.
    int target = TerminationRequestTime() ? state.BaseNice : state.BaseNice + NiceOffsets[level];
    if (target > 19)
        target = 19;
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target);
}

} // namespace

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(CurrentThreadPseudoHandle);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != GetCurrentThread() || priority < THREAD_PRIORITY_TIME_CRITICAL || priority > THREAD_PRIORITY_IDLE)
        return FALSE;
    state.Level = priority;
    FollowOnHost(priority);
    AppendDeviceJournal(GetTickCount(), "priority", std::to_string(priority));
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    if (thread != GetCurrentThread())
        return THREAD_PRIORITY_ERROR_RETURN;
    return state.Level;
}

void KeepStartingPriorityForTheEnd()
{
    if (TerminationRequestTime())
        FollowOnHost(state.Level);
}
