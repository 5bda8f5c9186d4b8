/*
 * Drives PutAll with a fake put that follows a script of steps. It shows that short and
 * EINTR-interrupted calls are retried with the rest of the data, while a failure or a zero-byte
 * take ends the writing.
 */
#include "platform/host/write_all.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// What one call of the put does: takes up to Take bytes, or fails with Error.
struct Step {
    ssize_t take;
    int error = 0;
};

struct PutCase {
    const char* name;
    std::vector<Step> steps; // then every call takes all it is given
    std::string taken;       // of "abcdefgh"
    int error;               // errno afterwards when short
};

TEST(PutAll, GoesOnAfterShortAndInterruptedWritesAndStopsAtAFailure)
{
    const PutCase cases[] = {
        {"all at once", {}, "abcdefgh", 0},
        {"a byte at a time", {{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, "abcdefgh", 0},
        {"interrupted before and between", {{-1, EINTR}, {3}, {-1, EINTR}, {-1, EINTR}}, "abcdefgh", 0},
        {"failing after a part", {{3}, {-1, EPIPE}}, "abc", EPIPE},
        {"taking nothing", {{2}, {0}}, "ab", 0},
    };
    for (const PutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string received;
        size_t call = 0;
        errno = 0;
        const size_t done = PutAll("abcdefgh", [&](const char* data, size_t size) -> ssize_t {
            // Past the script, every call takes all it is offered, so the interrupted case
            // finishes once the script runs out.
            const Step step = call < c.steps.size() ? c.steps[call] : Step{static_cast<ssize_t>(size)};
            ++call;
            if (step.take < 0) {
                errno = step.error;
                return -1;
            }
            // A step may promise more than is left; taking at most Size keeps Received within the
            // data offered.
            const auto take = std::min(static_cast<size_t>(step.take), size);
            received.append(data, take);
            return static_cast<ssize_t>(take);
        });
        EXPECT_EQ(received, c.taken);
        EXPECT_EQ(done, c.taken.size());
        // Errno is checked only for failing cases; a zero take stops short at two bytes with errno
        // still 0.
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

} // namespace
