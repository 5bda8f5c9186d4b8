/*
 * Serves other processes' window requests over this process's Unix stream socket from the Qt
 * message loop. StartWindowService binds and listens, and a notifier on the listener runs
 * AcceptClients, which turns away peers whose user differs from this process's effective user.
 * Each accepted peer gets a Connection. It collects bytes without blocking until
 * DecodeWindowRequest yields a request, answers it with ExecuteWindowRequest and one send, then
 * deletes itself. A timer drops clients that are too slow, and the socket file is unlinked at
 * exit.
 */
#include "platform/wince/window_service.h"

#include "platform/wince/window_protocol.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A client that has not sent its whole request by then is dropped.
constexpr int RequestTimeoutMs = 2000;

// Set only once bind, chmod and listen have all succeeded, so RemoveSocket unlinks nothing after a
// failed start.
std::string socketPath;

void RemoveSocket()
{
    if (!socketPath.empty())
        unlink(socketPath.c_str());
}

// A failing getsockopt counts as a different user, so the connection is refused rather than
// served.
bool IsSameUser(int fd)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

// One client's request, read as it arrives without blocking the message loop.
class Connection final : public QObject {
public:
    // The timer takes this as its context, so it cannot fire once the connection is gone;
    // otherwise it ends a request still unfinished after RequestTimeoutMs.
    explicit Connection(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { ReadMore(); });
        QTimer::singleShot(RequestTimeoutMs, this, [this] { Finish(); });
    }
    ~Connection() override { close(fd_); }

private:
    // Reads at most 1024 bytes per activation. EAGAIN or EINTR waits for the next one; end of
    // stream or any other error ends the connection.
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
        // The whole buffer is decoded again on every chunk, so a request split over several reads
        // is found once its last byte arrives.
        const auto request = DecodeWindowRequest(bytes_, error);
        if (error)
            return Finish();
        if (!request)
            return;
        const std::string reply = EncodeWindowReply(ExecuteWindowRequest(*request));
        // A single non-blocking send whose result is ignored; MSG_NOSIGNAL keeps a peer that has
        // hung up from raising SIGPIPE.
        [[maybe_unused]] const ssize_t put = send(fd_, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        Finish();
    }

    // Disabling the notifier stops further reads, and deleteLater defers destruction to the event
    // loop, so the object is not freed while its own slot runs.
    void Finish()
    {
        notifier_.setEnabled(false);
        deleteLater();
    }

    int fd_;
    QSocketNotifier notifier_;
    std::string bytes_;
};

// The listener is non-blocking, so this drains every pending connection and returns at the first
// failed accept, including EAGAIN.
void AcceptClients(int listener)
{
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!IsSameUser(fd)) {
            close(fd);
            continue;
        }
        // Not owned by anything; the connection deletes itself through Finish.
        new Connection(fd);
    }
}

} // namespace

// Started is set only after the path checks, so an empty or too long path lets a later call try
// again, while a failure of socket, bind, chmod or listen does not.
void StartWindowService()
{
    static bool started = false;
    if (started)
        return;
    const std::string path = WindowSocketPath(static_cast<int>(getpid()));
    sockaddr_un address {};
    // The path and its terminating zero must fit in sun_path, hence the >= test.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return;
    started = true;
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str()); // a socket left by an earlier process of this id
    const bool bound = bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The chmod to 0600 limits the socket file to this user.
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(listener, 16) != 0) {
        close(listener);
        return;
    }
    socketPath = path;
    std::atexit(RemoveSocket);
    auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [listener] { AcceptClients(listener); });
}
