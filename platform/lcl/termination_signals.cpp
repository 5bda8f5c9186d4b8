/*
 * Turns SIGTERM, SIGINT and SIGHUP into Application.Terminate. The handler sets a flag and writes
 * a byte into a non-blocking pipe, and once a Qt application exists ServeTerminationSignals
 * watches the pipe from the event loop. CatchTerminationSignals must run first, because it makes
 * the pipe.
 */
#include "platform/lcl/termination_signals.h"

#include "platform/lcl/forms.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t requested = 0;

void OnTerminationSignal(int)
{
    // errno is restored because the write may change it under the interrupted code.
    const int saved = errno;
    requested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void CatchTerminationSignals()
{
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool TerminationRequested()
{
    return requested != 0;
}

void ServeTerminationSignals()
{
    static bool serving = false;
    if (serving || signalPipe[0] < 0 || !QCoreApplication::instance())
        return;
    serving = true;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        // The pipe is drained, so one activation covers every signal already sent.
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Application.Terminate();
    });
}
