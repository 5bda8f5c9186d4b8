#pragma once
#include "platform/wince/windows_types.h"

// Thread priorities on the handheld's scale: 0 is the highest, 7 idle.
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 1;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
inline constexpr int THREAD_PRIORITY_NORMAL = 3;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
inline constexpr int THREAD_PRIORITY_LOWEST = 5;
inline constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
inline constexpr int THREAD_PRIORITY_IDLE = 7;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The pseudo handle of the calling thread; the only thread these calls take.
HANDLE GetCurrentThread();

// Records the level for the calling thread (journalled as device state).
// The host thread follows only as far as the change can be undone without
// privileges: it is never raised above the niceness it started with, and it
// is lowered only when it may come back. FALSE for another handle or a level
// off the scale.
BOOL SetThreadPriority(HANDLE thread, int priority);
// The level last set on the calling thread, THREAD_PRIORITY_NORMAL before.
int GetThreadPriority(HANDLE thread);

// Once the program is asked to end, the calling thread is back at the host
// priority it started with, and stays there whatever level is set: an idle
// thread (an inactive window's) would stretch the end past its limits on a
// busy machine. The recorded level is left as it is.
void KeepStartingPriorityForTheEnd();
