#include "platform/lcl/forms.h"
#include "platform/host/window_protocol.h"
#include "tests/support/device_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long CpuMilliseconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

size_t OpenHandles()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

void RunMessageLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves messages until Fd has a byte to read, and reads it.
void ServeUntilByte(int fd)
{
    pollfd wait {fd, POLLIN, 0};
    for (int i = 0; i < 500 && poll(&wait, 1, 0) == 0; ++i)
        RunMessageLoop(10);
    char byte = 0;
    ASSERT_EQ(read(fd, &byte, 1), 1);
}

// Another copy, in a child process: it asks once and waits for the answer,
// then, told to, opens Count connections that send nothing.
[[noreturn]] void Client(int parentPid, int toParent, int fromParent, int count)
{
    const WindowSocketAddress address(parentPid);
    WindowRequest request;
    request.Op = WindowOp::Find;
    const std::string bytes = EncodeWindowRequest(request);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    char reply[64];
    if (connect(fd, address.Address(), address.Length()) != 0 ||
        send(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || recv(fd, reply, 64, 0) <= 0)
        _exit(1);
    char byte = 'a';
    if (write(toParent, &byte, 1) != 1 || read(fromParent, &byte, 1) != 1)
        _exit(2);
    for (int i = 0; i < count; ++i) {
        const int flood = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        [[maybe_unused]] const int connected = connect(flood, address.Address(), address.Length());
    }
    if (write(toParent, &byte, 1) != 1)
        _exit(3);
    pause();
    _exit(0);
}

TEST(WindowService, AnAcceptThatFailsForWantOfHandlesRestsInsteadOfSpinning)
{
    TestDeviceFolder device;
    TForm form;
    form.SetCaption("served");
    RunMessageLoop(10);
    int up[2] = {-1, -1};
    int down[2] = {-1, -1};
    ASSERT_EQ(pipe(up), 0);
    ASSERT_EQ(pipe(down), 0);
    const int parent = static_cast<int>(getpid());
    const pid_t child = fork();
    if (child == 0)
        Client(parent, up[1], down[0], 12);
    ServeUntilByte(up[0]); // its request was answered

    // No handle to spare: every accept fails while the clients wait.
    rlimit saved {};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit none = saved;
    none.rlim_cur = OpenHandles();
    setrlimit(RLIMIT_NOFILE, &none);
    char byte = 'b';
    ASSERT_EQ(write(down[1], &byte, 1), 1);
    ASSERT_EQ(read(up[0], &byte, 1), 1); // the clients wait
    const long before = CpuMilliseconds();
    RunMessageLoop(500);
    const long spent = CpuMilliseconds() - before;
    setrlimit(RLIMIT_NOFILE, &saved);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_LT(spent, 250) << "milliseconds of processor time in half a second";
}

} // namespace
