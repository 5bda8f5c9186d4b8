#pragma once
#include <chrono>
#include <optional>

// Once it is asked to end (a termination signal, its window closed, its
// display gone), the program ends within EndingLimit whatever other processes
// do with the locks it shares with them. Its waits for a lock then end a fixed
// time after the request: the user's files give way first, so that a stuck
// holder of their lock still leaves time to put the device back, which comes
// last.
inline constexpr std::chrono::milliseconds EndingLimit{3000};
inline constexpr std::chrono::milliseconds UserFileEndingWait{1000};
inline constexpr std::chrono::milliseconds DeviceEndingWait{2000};
static_assert(UserFileEndingWait < DeviceEndingWait && DeviceEndingWait < EndingLimit,
              "the device is put back after the settings are saved, and the end needs a moment beyond its waits");

// Takes flock Operation (LOCK_SH or LOCK_EX) on Fd, asleep while another
// process holds it. Before a request to end the wait has no limit; once one
// has come, it ends EndingWait after the request. With GiveUpAt it also ends
// then (after one try, when that has passed). False only when it ended
// so, without the lock; on a file system without locks the caller goes on
// unlocked (true).
bool WaitForLock(int fd, int operation, std::chrono::milliseconds endingWait,
                 std::optional<std::chrono::steady_clock::time_point> giveUpAt = std::nullopt);
