/*
 * Checks that TCriticalSection is recursive: the holding thread may enter it again, and other
 * threads stay shut out until every enter has been matched by a leave. It also checks that it
 * works with std::lock_guard.
 */
#include "platform/lcl/critical_section.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The attempt must come from another thread, since the holder itself would always get in by
// re-entry. The join comes before the read of entered, so the result is complete.
bool TryFromAnotherThread(TCriticalSection& lock)
{
    bool entered = false;
    std::thread other([&] {
        entered = lock.TryEnter();
        if (entered)
            lock.Leave();
    });
    other.join();
    return entered;
}

TEST(CriticalSection, TheHolderMayEnterAgainAndOthersWaitUntilTheLastLeave)
{
    TCriticalSection lock;
    lock.Enter();
    lock.Enter();
    // Three enters now, so the lock is released only on the third leave below.
    EXPECT_TRUE(lock.TryEnter());
    lock.Leave();
    EXPECT_FALSE(TryFromAnotherThread(lock));
    lock.Leave();
    EXPECT_FALSE(TryFromAnotherThread(lock));
    lock.Leave();
    EXPECT_TRUE(TryFromAnotherThread(lock));
}

TEST(CriticalSection, ScopedLocksHoldIt)
{
    TCriticalSection lock;
    {
        // std::lock_guard needs only lock and unlock, so the type must offer them.
        const std::lock_guard guard(lock);
        EXPECT_FALSE(TryFromAnotherThread(lock));
    }
    EXPECT_TRUE(TryFromAnotherThread(lock));
}

} // namespace
