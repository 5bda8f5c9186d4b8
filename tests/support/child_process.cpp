/*
 * Starts test children that die with the test process. ForkChild asks the kernel for SIGKILL when
 * the parent dies. TChildProcess runs a body in such a child, polls for its exit with WaitUntil,
 * and kills and reaps it at destruction if no exit code was seen. RunInChild can also drop to the
 * ordinary user, and collects the child's stderr through a pipe until the deadline.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Also after a change of user, which clears the setting.
void DieWithParent(pid_t parent)
{
    // getppid is checked after prctl because a parent that ended before prctl sends no signal, so
    // the child ends itself instead.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
        _exit(125); // the parent is gone already
}

} // namespace

bool RunsAsSuperuser()
{
    return geteuid() == 0;
}

pid_t ForkChild()
{
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0)
        DieWithParent(parent);
    return child;
}

TChildProcess::TChildProcess(const std::function<int()>& body)
{
    pid_ = ForkChild();
    if (pid_ == 0)
        _exit(body());
}

TChildProcess::~TChildProcess()
{
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> TChildProcess::WaitUntil(Clock::time_point deadline)
{
    while (pid_ > 0 && !exitCode_) {
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, WNOHANG);
        if (ended == pid_) {
            // A child ended by a signal maps to 128 plus its number, e.g. SIGKILL (9) gives 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        // EINTR retries; any other waitpid error or a passed deadline leaves exitCode_ empty.
        if ((ended < 0 && errno != EINTR) || Clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

ChildResult RunInChild(const std::function<int()>& body, bool asOrdinaryUser, int timeoutMs)
{
    ChildResult result;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    const pid_t parent = getpid();
    const pid_t child = ForkChild();
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        if (asOrdinaryUser && RunsAsSuperuser()) {
            if (setgroups(0, nullptr) != 0 || setgid(OrdinaryGroupId) != 0 || setuid(OrdinaryUserId) != 0)
                _exit(126);
            DieWithParent(parent);
        }
        _exit(body());
    }
    // The parent drops its write end, so read sees end of file once the child's stderr is closed.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wanted{pipeEnds[0], POLLIN, 0};
        // No output within the time left kills the child; ExitCode then stays empty, since
        // WIFEXITED is false for a signal.
        if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) == 0) {
            kill(child, SIGKILL);
            break;
        }
        char chunk[4096];
        const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.Stderr.append(chunk, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}
