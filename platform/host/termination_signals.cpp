#include "platform/host/termination_signals.h"

#include "platform/host/error_report.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
// Read on the user-interface thread; the handler may run on any thread.
std::atomic<bool> requested{false};
// Nanoseconds of the monotonic clock, which the steady clock reads; 0 before.
std::atomic<int64_t> requestedAt{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "set from a signal handler");

// The first request wins.
void NoteRequestTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now); // safe in a handler, unlike the steady clock's own call
    int64_t unset = 0;
    requestedAt.compare_exchange_strong(unset, std::max<int64_t>(1, int64_t{now.tv_sec} * 1000000000 + now.tv_nsec));
}

void OnTerminationSignal(int)
{
    const int saved = errno;
    NoteRequestTime();
    requested.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(signalPipe[1], &byte, 1);
    errno = saved;
}

// A signal that is not caught keeps its default action and ends the program
// at once; the next start puts back what the device was left with.
void ReportNotCaught(const char* call)
{
    const std::string reason = std::strerror(errno);
    ReportErrorOnce("termination signals", std::string("termination signals cannot be caught (") + call + ": " +
                                               reason + "); they end the program at once");
}

} // namespace

void CatchTerminationSignals()
{
    if (signalPipe[0] >= 0)
        return;
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe no message loop would hear of a signal, so the
        // handlers are not set: a caught signal would then end nothing.
        signalPipe[0] = signalPipe[1] = -1;
        return ReportNotCaught("pipe2");
    }
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        if (sigaction(signal, &action, nullptr) != 0)
            ReportNotCaught("sigaction");
}

bool TerminationRequested()
{
    return requested.load();
}

void NoteTerminationRequest()
{
    NoteRequestTime();
}

std::optional<std::chrono::steady_clock::time_point> TerminationRequestTime()
{
    const int64_t at = requestedAt.load();
    if (at == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(at)));
}

void ServeTerminationSignals(void (*onRequest)())
{
    static bool serving = false;
    if (serving || signalPipe[0] < 0 || !QCoreApplication::instance())
        return;
    serving = true;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [onRequest] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {}
        onRequest();
    });
}
