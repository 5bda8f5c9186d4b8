#include "platform/host/termination_signals.h"
#include "tests/support/error_lines.h"
#include "tests/support/fresh_run.h"
#include "tests/support/system_call_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct CallCase {
    const char* name;
    long call;
    int error;
};

// A signal that cannot be caught ends the program at once, without its
// normal end: the user is told so, once however often it is tried.
TEST(TerminationSignals, SignalsThatCannotBeCaughtAreReportedOnceAndKeepTheirDefault)
{
    const CallCase cases[] = {
        {"no handles left for the pipe", SYS_pipe2, EMFILE},
        {"the handlers cannot be set", SYS_rt_sigaction, EINVAL},
    };
    const TFreshRunDeathTests fresh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (!FailSystemCall(c.call, c.error))
                    _exit(2);
                CatchTerminationSignals();
                CatchTerminationSignals(); // the message loop's start calls it again
                raise(SIGTERM);
                _exit(TerminationRequested() ? 1 : 0);
            },
            testing::KilledBySignal(SIGTERM), ReportsOnce("termination signals cannot be caught"));
    }
}

// A request to end that is no signal (a closed window, a lost display)
// starts the end's limits as a signal does, and the first request of either
// kind fixes the moment: a later one never gives a stuck end more time.
TEST(TerminationSignals, TheFirstRequestToEndFixesTheMomentTheLimitsCountFrom)
{
    const TFreshRunDeathTests fresh;
    EXPECT_EXIT(
        {
            CatchTerminationSignals();
            if (TerminationRequestTime())
                _exit(2);
            NoteTerminationRequest();
            const auto noted = TerminationRequestTime();
            if (!noted || TerminationRequested())
                _exit(3); // a noted request is no signal: the message loop ends the program itself
            usleep(20000);
            raise(SIGTERM);
            NoteTerminationRequest();
            _exit(TerminationRequested() && TerminationRequestTime() == noted ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
