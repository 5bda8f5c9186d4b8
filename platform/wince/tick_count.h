#pragma once
#include <cstdint>

// Milliseconds since an arbitrary start; wraps after about 49.7 days.
uint32_t GetTickCount();

// Gives up the processor for Milliseconds. 0 gives the rest of the time
// slice to ready threads of the caller's level, which a thread above normal
// has none of: it goes on at once.
void Sleep(uint32_t milliseconds);

// Runs at the start of every Sleep on the thread that set it, so what that
// thread drew on its windows is on the screen while it waits, as on a
// handheld, where drawing shows at once. nullptr takes it away.
void SetBeforeSleep(void (*hook)());

// Tests drive time by hand: while the manual clock is on, GetTickCount reads it
// and Sleep advances it at once instead of waiting.
void UseManualClock(bool on, uint32_t startTicks = 0);
void AdvanceManualClock(uint32_t milliseconds);
