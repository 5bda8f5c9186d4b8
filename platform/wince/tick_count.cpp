#include "platform/wince/tick_count.h"

#include "platform/wince/thread_priority.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> manualClock{false};
std::atomic<uint32_t> manualTicks{0};

struct BeforeSleep {
    std::mutex lock;
    void (*hook)() = nullptr;
    std::thread::id thread;
};

BeforeSleep& Before()
{
    static BeforeSleep before;
    return before;
}

void RunBeforeSleep()
{
    BeforeSleep& before = Before();
    void (*hook)() = nullptr;
    {
        const std::lock_guard hold(before.lock);
        if (before.thread == std::this_thread::get_id())
            hook = before.hook;
    }
    if (hook)
        hook();
}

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
    RunBeforeSleep();
    if (manualClock) {
        manualTicks += milliseconds;
        std::this_thread::yield();
        return;
    }
    if (milliseconds == 0) {
        // The rest of the time slice goes to ready threads of the caller's
        // level. The host raises no thread, so one above normal (the game's,
        // while the game is active) has nobody to give it to and goes on at
        // once, as on the handheld, instead of waiting out other programs.
        if (GetThreadPriority(GetCurrentThread()) >= THREAD_PRIORITY_NORMAL)
            std::this_thread::yield();
        return;
    }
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

void SetBeforeSleep(void (*hook)())
{
    BeforeSleep& before = Before();
    const std::lock_guard hold(before.lock);
    before.hook = hook;
    before.thread = std::this_thread::get_id();
}
