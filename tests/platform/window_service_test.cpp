#include "platform/host/device_state.h"
#include "platform/host/window_protocol.h"
#include "platform/host/window_service.h"
#include "platform/lcl/forms.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/error_lines.h"
#include "tests/support/fresh_run.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_process.h"
#include "tests/support/window_socket.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

long CpuMilliseconds()
{
    rusage usage{};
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

// Serves messages until Fd has a byte to read, for at most five seconds, and
// reads it; false when none came.
bool ServeUntilByte(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    for (int i = 0; i < 500 && poll(&wait, 1, 0) == 0; ++i)
        RunMessageLoop(10);
    char byte = 0;
    return poll(&wait, 1, 0) == 1 && read(fd, &byte, 1) == 1;
}

// Another copy, in a child process: it asks once and waits for the answer,
// then, told to, opens Count connections that send nothing.
int Client(int parentPid, int toParent, int fromParent, int count)
{
    WindowRequest request;
    request.Op = WindowOp::Find;
    const std::string bytes = EncodeWindowRequest(request);
    const int fd = ConnectToWindowSocket(parentPid);
    char reply[64];
    if (fd < 0 || send(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        recv(fd, reply, 64, 0) <= 0)
        return 1;
    char byte = 'a';
    if (write(toParent, &byte, 1) != 1 || read(fromParent, &byte, 1) != 1)
        return 2;
    for (int i = 0; i < count; ++i)
        ConnectToWindowSocket(parentPid, false);
    if (write(toParent, &byte, 1) != 1)
        return 3;
    pause();
    return 0;
}

TEST(WindowService, AnAcceptThatFailsForWantOfHandlesRestsInsteadOfSpinning)
{
    TestDeviceFolder device;
    TForm form;
    form.SetCaption("served");
    RunMessageLoop(10);
    int up[2] = {-1, -1};
    int down[2] = {-1, -1};
    ASSERT_EQ(pipe2(up, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(down, O_CLOEXEC), 0);
    const int parent = static_cast<int>(getpid());
    TChildProcess client([&] {
        close(up[0]);
        close(down[1]);
        return Client(parent, up[1], down[0], 12);
    });
    // Only the client holds these now: its end shows in the reads below.
    close(up[1]);
    close(down[0]);
    const bool answered = ServeUntilByte(up[0]);

    // No handle to spare: every accept fails while the clients wait.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit none = saved;
    none.rlim_cur = OpenHandles();
    char byte = 'b';
    bool waiting = false;
    long spent = 0;
    if (answered && setrlimit(RLIMIT_NOFILE, &none) == 0) {
        waiting = write(down[1], &byte, 1) == 1 && read(up[0], &byte, 1) == 1;
        const long before = CpuMilliseconds();
        if (waiting)
            RunMessageLoop(500);
        spent = CpuMilliseconds() - before;
        setrlimit(RLIMIT_NOFILE, &saved);
    }
    close(up[0]);
    close(down[1]);
    ASSERT_TRUE(answered) << "the client's request was not answered";
    ASSERT_TRUE(waiting) << "the clients did not connect";
    EXPECT_LT(spent, 250) << "milliseconds of processor time in half a second";
}

TEST(WindowService, ServesEightClientsAtOnceAndClosesTheOthersAsTheyCome)
{
    TestDeviceFolder device;
    TForm form;
    form.SetCaption("served");
    RunMessageLoop(50); // connections of earlier tests end
    std::vector<int> clients;
    for (int i = 0; i < 12; ++i)
        clients.push_back(ConnectToWindowSocket(static_cast<int>(getpid())));
    RunMessageLoop(200); // well within the time a client has to send its request
    int open = 0;
    for (const int fd : clients) {
        EXPECT_GE(fd, 0);
        open += fd >= 0 && !ClosedByServer(fd) ? 1 : 0;
        close(fd);
    }
    EXPECT_EQ(open, 8) << "of 12 clients that send nothing";
    RunMessageLoop(10);
}

WindowReply NoWindow(const WindowRequest&)
{
    return {};
}

struct SocketObstacle {
    const char* name;
    void (*arrange)();
    const char* reportedFile; // how the reported path ends
};

TEST(WindowService, ASocketThatCannotBeMadeIsReportedOnce)
{
    const SocketObstacle cases[] = {
        {"the sockets' folder is a file", [] { std::ofstream(DeviceFile("windows")) << "x"; }, "/windows"},
        {"a folder stands where the socket goes",
         [] {
             mkdir(DeviceFile("windows").c_str(), 0700);
             mkdir(WindowSocketPath(static_cast<int>(getpid())).c_str(), 0700);
         },
         ".sock"},
    };
    const TFreshRunDeathTests fresh;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDeviceFolder device;
        EXPECT_EXIT(
            {
                c.arrange();
                StartWindowService(NoWindow);
                StartWindowService(NoWindow); // the next window tries again
                _exit(0);
            },
            testing::ExitedWithCode(0),
            ReportsOnce(std::string(c.reportedFile) + ": this copy's windows cannot be reached by later starts"));
    }
}

// A start that finds another copy in its start-up, holding the window
// lookup for a while, takes its turn soon after that copy lets go, however
// long it has waited by then.
TEST(WindowLookup, IsTakenSoonAfterALongHolderLetsGo)
{
    // Long enough that pauses between tries would be seconds by then, were
    // they to grow without bound; "soon" leaves room for a loaded machine.
    constexpr auto HeldFor = std::chrono::milliseconds(3500);
    constexpr auto Soon = std::chrono::milliseconds(1000);
    TestDeviceFolder device;
    const std::string lock = device.File("windows.lock");
    TLockHolder holder(lock, TLockHolder::Kind::Exclusive);
    ASSERT_TRUE(holder.Held());
    int taken[2] = {-1, -1};
    ASSERT_EQ(pipe2(taken, O_CLOEXEC), 0);
    TChildProcess start([&] {
        LockWindowLookup();
        const int64_t at = Clock::now().time_since_epoch().count();
        // Held by this process: its own second opening finds it locked.
        if (!LockedElsewhere(lock))
            return 1;
        return write(taken[1], &at, sizeof at) == sizeof at ? 0 : 1;
    });
    close(taken[1]);
    std::this_thread::sleep_for(HeldFor);
    const auto letGo = Clock::now();
    holder.LetGo();
    pollfd ready{taken[0], POLLIN, 0};
    int64_t at = 0;
    const bool told = poll(&ready, 1, StartTimeoutMs) == 1 && read(taken[0], &at, sizeof at) == sizeof at;
    close(taken[0]);
    ASSERT_TRUE(told) << "the lookup was not taken";
    EXPECT_EQ(start.Wait(StartTimeoutMs), 0);
    const auto after =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point(Clock::duration(at)) - letGo);
    EXPECT_LT(after, Soon) << "after it was let go";
}

} // namespace
