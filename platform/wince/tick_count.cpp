#include "platform/wince/tick_count.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<bool> manualClock{false};
std::atomic<uint32_t> manualTicks{0};

} // namespace

uint32_t GetTickCount()
{
    if (manualClock)
        return manualTicks;
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(duration_cast<milliseconds>(since).count());
}

void Sleep(uint32_t milliseconds)
{
    if (manualClock) {
        manualTicks += milliseconds;
        std::this_thread::yield();
        return;
    }
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void UseManualClock(bool on, uint32_t startTicks)
{
    manualTicks = startTicks;
    manualClock = on;
}

void AdvanceManualClock(uint32_t milliseconds)
{
    manualTicks += milliseconds;
}
