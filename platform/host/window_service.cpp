#include "platform/host/window_service.h"

#include "platform/host/device_state.h"
#include "platform/host/error_report.h"
#include "platform/host/window_protocol.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A client that has not sent its whole request by then is dropped.
constexpr int RequestTimeoutMs = 2000;
// Clients served at once; one beyond them is closed as soon as it comes, so
// that a flood of connections cannot use up the program's file handles.
constexpr int ConnectionLimit = 8;
// Connections taken from the queue in one turn of the message loop.
constexpr int AcceptsPerTurn = 64;
// After an accept that failed for want of resources, the listener rests for
// this long instead of being woken again at once.
constexpr int AcceptPauseMs = 200;

// How often a copy with windows makes sure that its socket is where later
// starts look, as often as the device folder is looked at: should the folder
// go (removed or moved away), the copy can be found again that soon.
constexpr int SocketLookMs = 100;
// Between two tries for a lock another process holds: short at first, as
// a start holds it for a moment, then long enough for a wait of seconds to
// cost next to nothing, and short enough for an end asked for to come soon.
constexpr int LookupLockFirstPollMs = 5;
constexpr int LookupLockLongestPollMs = 100;
// The lookup's locks, in turn: a start that waits past the limit for one
// (its holder stopped or hung before its window could be found) takes the
// next, so that the starts that gave up on a stuck holder still look one at
// a time. Past the last one they look without a lock.
const char* const LookupLockFiles[] = {"windows.lock", "windows.late.lock"};

int openConnections = 0;
WindowRequestHandler requestHandler = nullptr;

// The socket this process serves at; empty while it has none.
std::string socketPath;
int listener = -1;
QSocketNotifier* listenerNotifier = nullptr;
bool started = false;
int lookupLock = -1;
// Gone with the application object, should it end first.
QPointer<QTimer> socketLook;

// At the message loop's next turn this process answers lookups, so the next
// copy may look.
void ReleaseWindowLookupWhenServing()
{
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [] { ReleaseWindowLookup(); });
}

void RemoveSocket()
{
    if (!socketPath.empty())
        unlink(socketPath.c_str());
}

void StopListening()
{
    delete listenerNotifier;
    listenerNotifier = nullptr;
    if (listener >= 0)
        close(listener);
    listener = -1;
    RemoveSocket();
    socketPath.clear();
}

bool IsServedAt(const std::string& path)
{
    struct stat info {};
    return !socketPath.empty() && path == socketPath && lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Without its socket no later start finds this copy, and a second copy runs
// beside it: the user should know why.
void ReportNoSocket(const std::string& where, const std::string& reason)
{
    ReportErrorOnce(UnreachableWindowsReportKey, where + ": this copy's windows cannot be reached by later starts (" +
                                                     reason + "); a second copy will run beside it");
}

bool IsSameUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

// One client's request, read as it arrives without blocking the message loop.
class Connection final : public QObject {
public:
    explicit Connection(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        ++openConnections;
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadMore(); });
        QTimer::singleShot(RequestTimeoutMs, this, [this] { Finish(); });
    }
    ~Connection() override
    {
        close(fd_);
        --openConnections;
    }

private:
    void ReadMore()
    {
        char chunk[1024];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got <= 0)
            return Finish();
        bytes_.append(chunk, static_cast<size_t>(got));
        bool error = false;
        const auto request = DecodeWindowRequest(bytes_, error);
        if (error)
            return Finish();
        if (!request)
            return;
        const std::string reply = EncodeWindowReply(requestHandler(*request));
        [[maybe_unused]] const ssize_t put = send(fd_, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        Finish();
    }

    void Finish()
    {
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifier_;
    std::string bytes_;
};

void AcceptClients(int listener, QSocketNotifier& notifier)
{
    for (int taken = 0; taken < AcceptsPerTurn; ++taken) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of handles or memory: the client stays queued, and
                // the listener would wake again at once.
                notifier.setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, &notifier, [&notifier] { notifier.setEnabled(true); });
            }
            return;
        }
        if (openConnections >= ConnectionLimit || !IsSameUser(fd)) {
            close(fd);
            continue;
        }
        new Connection(fd);
    }
}

enum class LockWait { Taken, TimedOut, GivenUp };

LockWait WaitForLookupLock(int fd, const std::function<bool()>& giveUp)
{
    const auto deadline = std::chrono::steady_clock::now() + WindowLookupLockLimit;
    int pause = LookupLockFirstPollMs;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || (giveUp && giveUp()))
            return LockWait::GivenUp;
        if (std::chrono::steady_clock::now() > deadline)
            return LockWait::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        pause = std::min(pause * 2, LookupLockLongestPollMs);
    }
    return LockWait::Taken;
}

} // namespace

void LockWindowLookup(const std::function<bool()>& giveUp)
{
    if (lookupLock >= 0)
        return;
    for (const char* name : LookupLockFiles) {
        // Should the lock file not serve, the windows' own folder stands in:
        // the device folder is the device lock's stand-in, which a start
        // also takes.
        lookupLock = OpenDeviceLockFile(DeviceFile(name), WindowSocketFolder());
        if (lookupLock < 0)
            return;
        const LockWait wait = WaitForLookupLock(lookupLock, giveUp);
        if (wait == LockWait::Taken) {
            if (started)
                ReleaseWindowLookupWhenServing();
            return;
        }
        ReleaseWindowLookup();
        if (wait == LockWait::GivenUp)
            return;
    }
}

void ReleaseWindowLookup()
{
    if (lookupLock >= 0)
        close(lookupLock); // also releases the lock
    lookupLock = -1;
}

void StartWindowService(WindowRequestHandler handler)
{
    requestHandler = handler;
    if (!started) {
        started = true;
        // Also when the socket cannot be opened: nobody could ever look then.
        ReleaseWindowLookupWhenServing();
    }
    if (!socketLook && QCoreApplication::instance()) {
        socketLook = new QTimer(QCoreApplication::instance());
        QObject::connect(socketLook, &QTimer::timeout, [] { StartWindowService(requestHandler); });
        socketLook->start(SocketLookMs);
    }
    const WindowSocketAddress address(static_cast<int>(getpid()));
    if (address.Valid() && IsServedAt(address.Path()))
        return;
    // The device folder changed or the socket was removed: serve where
    // other processes look now.
    StopListening();
    if (!address.Valid()) {
        const std::string folder = DeviceFile("windows");
        return ReportNoSocket(folder.empty() ? "the device folder" : folder,
                              "no folder of the user's own for the sockets");
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return ReportNoSocket(address.Path(), std::strerror(errno));
    const std::string& path = address.Path();
    unlink(path.c_str()); // a socket left by an earlier process of this id
    const bool bound = bind(fd, address.Address(), address.Length()) == 0;
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        const int error = errno;
        close(fd);
        if (bound)
            unlink(path.c_str());
        return ReportNoSocket(path, std::strerror(error));
    }
    static bool removedAtExit = false;
    if (!removedAtExit)
        removedAtExit = std::atexit(RemoveSocket) == 0;
    listener = fd;
    socketPath = path;
    listenerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(listenerNotifier, &QSocketNotifier::activated,
                     [fd, notifier = listenerNotifier] { AcceptClients(fd, *notifier); });
}

void PauseWindowService()
{
    delete socketLook;
}
