/*
 * Tests the program on an emulated device: a second start forwards to the running copy's window,
 * and the device's display angle and AutoOrientation are forced while the program runs and put
 * back after any end. Each test gets its own device folder and finds what a copy did by reading
 * the device journal's entries for that copy's pid, often from an index taken just before the step
 * being checked. A window handle carries its owner's pid in the high 32 bits, which ties windows
 * and journal entries to one copy. Later tests hold windows.lock, stop copies, flood the window
 * socket or send it bad bytes, and check each time that only one copy runs and that the device is
 * still put back.
 */
#include "app/app.h"
#include "app/device_settings.h"
#include "platform/host/device_state.h"
#include "platform/host/window_protocol.h"
#include "platform/host/window_service.h"
#include "platform/wince/display.h"
#include "platform/wince/registry_store.h"
#include "platform/wince/window_api.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/process_stat.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_process.h"
#include "tests/support/window_socket.h"
#include "tests/support/window_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A song whose header the program refuses: it shows "Wrong file format"
// before its game window is shown.
const char* const WrongSong = "not a song, but long enough to be read as one's header";

// The window of Pid in front once it is shown (the wrong-format box, while
// it is up), or 0.
HWND WaitUntilShown(int pid)
{
    // The window is looked up again on each try, so a handle found before it was shown, or one
    // owned by another copy, is replaced on the next try.
    HWND window = 0;
    WaitFor([&] {
        window = FindWindowW(u"Window", u"zandrovel");
        return window != 0 && static_cast<int>(window >> 32) == pid && IsWindowVisible(window);
    });
    return window;
}

// Formats a handle as the journal's foreground entries write it: the pid, a colon, and the low 32
// bits of the handle, so pid 4711 with low word 3 gives "4711:3".
std::string HandleText(int pid, HWND window)
{
    return std::to_string(pid) + ":" + std::to_string(window & 0xFFFFFFFF);
}

// The device folder is made before each test and goes with it, so no test sees another's registry,
// journal or locks.
class ProgramTest : public testing::Test {
protected:
    TestDeviceFolder device;
};

TEST_F(ProgramTest, ASecondStartBringsTheFirstWindowForwardAndEnds)
{
    Program first;
    const HWND window = WaitUntilActive();
    ASSERT_NE(window, 0u);
    // A snapshot of the registry file, so the test can show that the second copy wrote nothing to
    // it.
    const std::string registry = ReadDeviceFile(RegistryFileName()).value_or("");
    // Only journal entries after this index count, so the first copy's own start-up changes are
    // left out.
    const size_t from = ReadDeviceJournal().size();

    Program second;
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(ChangesBy(second.Pid()).empty()) << "no priority, registry or display change";
    // Exactly one change by the first copy, and it is the foreground request for its own window.
    EXPECT_EQ(ChangesBy(first.Pid(), from), std::vector<std::string>{"foreground " + HandleText(first.Pid(), window)});
    EXPECT_EQ(ReadDeviceFile(RegistryFileName()).value_or(""), registry);
    EXPECT_TRUE(IsWindowVisible(window));

    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(AutoOrientationNow(), 1u);
    // A null caption finds any window of the class, so 0 means no copy is left serving one.
    EXPECT_EQ(FindWindowW(u"Window", nullptr), 0u) << "its window and socket are gone";
}

TEST_F(ProgramTest, ASecondStartShowsAHiddenFirstWindowAndFindsItAgain)
{
    Program first;
    const HWND window = WaitUntilActive();
    ASSERT_NE(window, 0u);
    // Hiding the window clears its text, so the check on the caption after the second start shows
    // that it was shown again.
    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(window); }));
    const size_t from = ReadDeviceJournal().size();

    Program second;
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(TextOf(window), u"zandrovel") << "shown, it has its caption as text again";
    EXPECT_TRUE(ChangesBy(second.Pid()).empty());
    const auto changes = ChangesBy(first.Pid(), from);
    EXPECT_EQ(Only(changes, "foreground"), std::vector<std::string>{HandleText(first.Pid(), window)});
    const auto priorities = Only(changes, "priority");
    // Its last priority change must be 2, the value a start sets, so the copy is back to being
    // active.
    EXPECT_TRUE(!priorities.empty() && priorities.back() == "2") << "it is active again, no longer idle";
    EXPECT_EQ(first.Terminate(), 0);
}

struct RunCase {
    const char* name;
    bool autoOrientationAtStart;
    uint32_t angleAtStart;
    // A value that another process writes after the start; the program should leave it as that
    // process wrote it.
    std::optional<uint32_t> writtenWhileRunning; // AutoOrientation made or changed by someone else
    // nullopt means the value is missing, as AutoOrientationNow reports it.
    std::optional<uint32_t> autoOrientationWhileRunning;
    std::optional<uint32_t> autoOrientationAfter;
    std::vector<std::string> displayChanges;
};

TEST_F(ProgramTest, StartAndExitForceAndRestoreTheDevice)
{
    const RunCase cases[] = {
        // An equal angle is applied only by the activation; the display is
        // at 1 before, and the activation's 0 after the start's is no change.
        {"value present, angle equal", true, 0, std::nullopt, 0u, 1u, {"0"}},
        {"value missing", false, 0, std::nullopt, std::nullopt, std::nullopt, {"0"}},
        {"value appears only at exit", false, 0, 5u, 5u, 5u, {"0"}},
        {"angle different", true, 2, std::nullopt, 0u, 1u, {"0", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so one case's registry and journal don't reach the
        // next.
        TestDeviceFolder fresh;
        if (!c.autoOrientationAtStart)
            RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue);
        RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, c.angleAtStart);
        // The display starts at 1, so the start forcing it to 0 shows up in the journal as a
        // change.
        ApplyDisplayOrientation(1);
        const size_t from = ReadDeviceJournal().size();

        Program program;
        ASSERT_NE(WaitUntilActive(), 0u);
        if (c.writtenWhileRunning)
            RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, *c.writtenWhileRunning);
        EXPECT_EQ(AutoOrientationNow(), c.autoOrientationWhileRunning);
        EXPECT_EQ(program.Terminate(), 0);

        EXPECT_EQ(AutoOrientationNow(), c.autoOrientationAfter);
        const auto changes = ChangesBy(program.Pid(), from);
        EXPECT_EQ(Only(changes, "display"), c.displayChanges);
        if (!c.autoOrientationAtStart) {
            // With no value at start there is nothing to force or restore, and a value that
            // appears later is left as written, for example 5 in the third case.
            EXPECT_TRUE(Only(changes, "registry").empty()) << "nothing written at start, activation or exit";
        }
        const auto priorities = Only(changes, "priority");
        ASSERT_FALSE(priorities.empty());
        // The first priority change is the start's 2, whatever came before.
        EXPECT_EQ(priorities.front(), "2");
        // The stored angle itself is never rewritten; only the display is turned.
        EXPECT_EQ(RegistryReadValue(HKEY_LOCAL_MACHINE, RotationKey, AngleValue).Integer, c.angleAtStart);
    }
}

enum class Moment { Starting, Running, WrongFormatBox };

struct SignalCase {
    const char* name;
    int signal;
    Moment moment;
};

TEST_F(ProgramTest, ATerminationSignalEndsTheProgramThroughItsNormalEndWhateverItDoes)
{
    const SignalCase cases[] = {
        {"TERM while it starts", SIGTERM, Moment::Starting},
        {"INT while it starts", SIGINT, Moment::Starting},
        {"HUP while it runs", SIGHUP, Moment::Running},
        {"TERM while the wrong-format box is up", SIGTERM, Moment::WrongFormatBox},
        {"HUP while the wrong-format box is up", SIGHUP, Moment::WrongFormatBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDeviceFolder fresh;
        RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, 2);
        // The wrong song makes the copy show its format box before a game window exists.
        ProgramFolder folder(c.moment == Moment::WrongFormatBox ? WrongSong : ShippedSong());

        Program program(folder.Program());
        switch (c.moment) {
        case Moment::Starting:
            // Its first change of the device: the window is far from made.
            ASSERT_TRUE(WaitFor([&] { return !ChangesBy(program.Pid()).empty(); }));
            break;
        case Moment::Running: ASSERT_NE(WaitUntilActive(), 0u); break;
        case Moment::WrongFormatBox: ASSERT_NE(WaitUntilShown(program.Pid()), 0u); break;
        }
        kill(program.Pid(), c.signal);
        // Exit code 0 after the signal means it went through the normal end.
        EXPECT_EQ(program.Wait(), 0);

        EXPECT_EQ(AutoOrientationNow(), 1u);
        // The display is back at the stored angle 2, after being forced to 0 while it ran.
        EXPECT_EQ(EmulatedDisplayOrientation(), 2u);
        EXPECT_TRUE(std::filesystem::exists(folder.File("zandrovel.Ini"))) << "the settings were written";
        EXPECT_EQ(FindWindowW(u"Window", nullptr), 0u);
    }
}

TEST_F(ProgramTest, ASecondStartBringsTheWrongFormatBoxForward)
{
    ProgramFolder folder(WrongSong);
    Program first(folder.Program());
    const HWND box = WaitUntilShown(first.Pid());
    ASSERT_NE(box, 0u);
    EXPECT_EQ(TextOf(box), u"zandrovel");
    const size_t from = ReadDeviceJournal().size();

    Program second;
    EXPECT_EQ(second.Wait(), 0);
    // Without the box in front, a forward to the game window behind it would hide the message.
    EXPECT_EQ(ChangesBy(first.Pid(), from), std::vector<std::string>{"foreground " + HandleText(first.Pid(), box)})
        << "the box, and not the game window behind it";
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_EQ(FindWindowW(u"Window", u"zandrovel"), box) << "the box is still the window in front";
    EXPECT_EQ(first.Terminate(), 0);
}

TEST_F(ProgramTest, OfManyCopiesStartedAtOnceOneRunsAndTheOthersForwardToIt)
{
    constexpr int Copies = 20;
    // One limit for the whole storm, however many copies hang.
    const auto deadline = After(StartTimeoutMs);
    const auto copies = StartAtOnce(Copies);
    ASSERT_EQ(copies.size(), static_cast<size_t>(Copies));
    const HWND window = WaitUntilActive(deadline);
    ASSERT_NE(window, 0u);
    // The copy that owns the window is found through the pid in the handle's high half.
    const int first = static_cast<int>(window >> 32);

    int forwarded = 0;
    for (auto& copy : copies) {
        if (copy->Pid() == first)
            continue;
        // Wait returns no value while the copy still runs at the deadline, and the message then
        // says so.
        const auto exitCode = copy->Wait(deadline);
        EXPECT_EQ(exitCode, 0) << "copy " << copy->Pid() << (exitCode ? " ended otherwise" : " runs as well");
        forwarded += exitCode == 0 ? 1 : 0;
        EXPECT_TRUE(ChangesBy(copy->Pid()).empty()) << "it changed nothing on the device";
    }
    EXPECT_EQ(forwarded, Copies - 1);
    // One foreground entry for each forwarding copy, so none was lost or counted twice.
    EXPECT_EQ(Only(ChangesBy(first), "foreground").size(), static_cast<size_t>(Copies - 1))
        << "each brought the first copy's window forward";
    for (auto& copy : copies) {
        if (copy->Pid() == first) {
            EXPECT_EQ(copy->Terminate(), 0);
        }
    }
    EXPECT_EQ(AutoOrientationNow(), 1u) << "the device was put back";
}

// Starts a copy and stops it (SIGSTOP) in its start-up once its window's
// socket is there and before its message loop has turned: it holds
// windows.lock (though not device.lock), and its socket never answers.
std::unique_ptr<Program> StartStoppedWhileItHoldsTheLookup(const TestDeviceFolder& device)
{
    // The stop can land too late, so up to 20 fresh copies are tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto copy = std::make_unique<Program>();
        const std::string socket = WindowSocketPath(copy->Pid());
        struct stat info {};
        // The socket file shows that the start has got as far as its window.
        if (!WaitFor([&] { return lstat(socket.c_str(), &info) == 0; }))
            return nullptr;
        kill(copy->Pid(), SIGSTOP);
        // State 'T' means it has stopped; it counts only if it then holds windows.lock and not
        // device.lock.
        if (WaitFor([&] { return StateOf(copy->Pid()) == 'T'; }) && LockedElsewhere(device.File("windows.lock")) &&
            !LockedElsewhere(device.File("device.lock")))
            return copy;
        // It is resumed first, since a stopped copy can't act on the termination.
        kill(copy->Pid(), SIGCONT); // too late: try again
        copy->Terminate();
    }
    return nullptr;
}

enum class LookupHolder { AnotherProcess, StoppedCopy };

struct StuckLookupCase : NamedCase {
    LookupHolder holder;
    int copies;
};

class StuckWindowLock : public ProgramTest, public testing::WithParamInterface<StuckLookupCase> {};

// Starts give up on a holder of windows.lock that never lets go, and then
// still look one at a time: exactly one more copy runs, within the limit.
TEST_P(StuckWindowLock, LetsExactlyOneCopyRunAndTheOthersForwardToIt)
{
    const int count = GetParam().copies;
    int held = -1;
    std::unique_ptr<Program> stopped;
    if (GetParam().holder == LookupHolder::AnotherProcess) {
        // O_CLOEXEC keeps the descriptor, and with it the flock, out of the copies started below.
        held = open(device.File("windows.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(flock(held, LOCK_EX), 0);
    } else {
        stopped = StartStoppedWhileItHoldsTheLookup(device);
        ASSERT_TRUE(stopped) << "no copy could be stopped while it held windows.lock";
    }
    const auto copies = StartAtOnce(count);
    ASSERT_EQ(copies.size(), static_cast<size_t>(count));
    // Room for the lookup's own limit before a copy gives up, plus the usual start time.
    const auto deadline = After(static_cast<int>(WindowLookupLockLimit.count()) + StartTimeoutMs);
    if (held >= 0) {
        const int waiting = copies.front()->Pid();
        ASSERT_TRUE(WaitFor([&] { return ProgramHasOpen(waiting, device.File("windows.lock")); }));
        const long before = CpuTicks(waiting);
        // The first copy to open the lock file is watched for 10 s while it waits.
        std::this_thread::sleep_for(std::chrono::seconds(10)); // of the 15 s it waits
        // A tenth of a second of CPU in 10 s is 1 %; at 100 ticks per second that is under 10
        // ticks.
        EXPECT_LT(CpuTicks(waiting) - before, sysconf(_SC_CLK_TCK) / 10) << "over 1 % of a core while it waits";
    }

    // Waiting with a deadline of now doesn't block: a copy with no exit code yet is still running.
    const auto stillRunning = [&] {
        std::vector<Program*> running;
        for (auto& copy : copies)
            if (!copy->Wait(Clock::now()))
                running.push_back(copy.get());
        return running;
    };
    // The result isn't checked here; the count below decides.
    WaitFor([&] { return stillRunning().size() <= 1; }, deadline);
    const auto running = stillRunning();
    ASSERT_EQ(running.size(), 1u) << "of " << count << " copies started while the holder is stuck";
    const int runner = running.front()->Pid();
    EXPECT_TRUE(WaitUntilActivated(runner, deadline)) << "it runs within the lookup's limit";
    for (auto& copy : copies) {
        if (copy->Pid() == runner)
            continue;
        EXPECT_EQ(copy->Wait(Clock::now()), 0) << "copy " << copy->Pid();
        EXPECT_TRUE(ChangesBy(copy->Pid()).empty()) << "it changed nothing on the device";
    }
    // Every other copy brought the one runner's window forward, none another window.
    EXPECT_EQ(Only(ChangesBy(runner), "foreground").size(), static_cast<size_t>(count - 1))
        << "each of the others brought its window forward";

    // Closing the descriptor drops the flock.
    if (held >= 0)
        close(held);
    if (stopped) {
        // A stopped copy must be resumed before it can take the termination and end.
        kill(stopped->Pid(), SIGCONT);
        EXPECT_EQ(stopped->Terminate(), 0);
    }
    EXPECT_EQ(running.front()->Terminate(), 0);
    EXPECT_EQ(AutoOrientationNow(), 1u) << "the device was put back";
}

INSTANTIATE_TEST_SUITE_P(
    ProgramTest, StuckWindowLock,
    testing::Values(StuckLookupCase{{"AnotherProcessHoldsItForEver"}, LookupHolder::AnotherProcess, 1},
                    StuckLookupCase{{"ACopyStoppedInItsStartUpHoldsIt"}, LookupHolder::StoppedCopy, 10}),
    CaseName());

TEST_F(ProgramTest, ASecondStartFindsTheFirstCopyOnADeviceFolderOfAnyPathLength)
{
    // Far beyond the 108 bytes that a socket's path may have.
    const std::string folder = device.Path() + "/" + std::string(120, 'd') + "/" + std::string(60, 'e');
    // The device folder is moved to a path longer than a socket address can hold; the original is
    // set back at the end so later tests use the test's own folder again.
    setenv("ZANDROVEL_DEVICE_DIR", folder.c_str(), 1);
    Program first;
    const HWND window = WaitUntilActive();
    ASSERT_NE(window, 0u);
    const size_t from = ReadDeviceJournal().size();

    Program second;
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(ChangesBy(first.Pid(), from), std::vector<std::string>{"foreground " + HandleText(first.Pid(), window)});
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_EQ(AutoOrientationNow(), 1u);
    setenv("ZANDROVEL_DEVICE_DIR", device.Path().c_str(), 1);
}

TEST_F(ProgramTest, ARunThatWasKilledIsPutRightByTheNextStart)
{
    RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, 2);
    {
        Program killed;
        ASSERT_NE(WaitUntilActive(), 0u);
        kill(killed.Pid(), SIGKILL);
        // Wait reports a death by signal as 128 plus the signal, 137 for SIGKILL.
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
    }
    EXPECT_EQ(AutoOrientationNow(), 0u) << "left forced";
    EXPECT_EQ(EmulatedDisplayOrientation(), 0u);
    // The killed copy had no end of its own, so the device is still forced and restore.txt still
    // holds what to put back.
    EXPECT_TRUE(std::filesystem::exists(device.File("restore.txt"))) << "what to put back was recorded";
    const size_t from = ReadDeviceJournal().size();

    Program next;
    ASSERT_NE(WaitUntilActive(), 0u);
    const auto changes = ChangesBy(next.Pid(), from);
    ASSERT_GE(changes.size(), 3u);
    // The next start first puts back what the record names, AutoOrientation 1 and display 2, and
    // only then does its own start.
    EXPECT_EQ(std::vector<std::string>(changes.begin(), changes.begin() + 3),
              (std::vector<std::string>{
                  "registry HKEY_CURRENT_USER\\ControlPanel\\MotionSensor\\AutoOrientation dword:00000001", "display 2",
                  "priority 2"}))
        << "put back first, then the start as always";
    EXPECT_EQ(AutoOrientationNow(), 0u) << "forced while it runs";
    EXPECT_EQ(next.Terminate(), 0);
    // It forces the value again while it runs, yet restores the user's 1 and not the 0 that the
    // killed run left.
    EXPECT_EQ(AutoOrientationNow(), 1u) << "the user's own value, not the forced one";
    EXPECT_EQ(EmulatedDisplayOrientation(), 2u);
    EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
}

} // namespace

namespace {

size_t OpenHandles(int pid)
{
    const std::filesystem::path folder = "/proc/" + std::to_string(pid) + "/fd";
    // Each entry of /proc/<pid>/fd is one open descriptor of that process.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// True when the program closed the connection without a reply.
bool ClosedWithoutReply(int fd)
{
    char byte = 0;
    // recv returns 0 only on an orderly close; a byte read gives 1 and an error -1, both false.
    return recv(fd, &byte, 1, 0) == 0;
}

TEST_F(ProgramTest, TheWindowSocketTakesOnlyCheckedRequests)
{
    Program program;
    const HWND window = WaitUntilActive();
    ASSERT_NE(window, 0u);

    // Kept open to the end, to show that one client that never sends doesn't stop the program from
    // serving others.
    const int silent = ConnectToWindowSocket(program.Pid()); // sends nothing at all
    ASSERT_GE(silent, 0);

    const std::string garbage = "GET / HTTP/1.0\r\n\r\n-----------------";
    int fd = ConnectToWindowSocket(program.Pid());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, garbage.data(), garbage.size(), 0), static_cast<ssize_t>(garbage.size()));
    EXPECT_TRUE(ClosedWithoutReply(fd));
    close(fd);

    WindowRequest request;
    request.Op = WindowOp::SetText;
    request.Window = static_cast<uint32_t>(window & 0xFFFFFFFF);
    request.Text = u"hijacked";
    // The request is well formed but for the byte changed next, so only the length check can
    // refuse it.
    std::string bytes = EncodeWindowRequest(request);
    bytes[20] = '\x7F'; // a text length the program never takes
    fd = ConnectToWindowSocket(program.Pid());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(ClosedWithoutReply(fd));
    close(fd);

    EXPECT_EQ(TextOf(window), u"zandrovel") << "nothing was changed";
    // The lookup still finds the window while the silent client stays connected.
    EXPECT_EQ(FindWindowW(u"Window", u"zandrovel"), window) << "it still serves while a client idles";
    close(silent);
    EXPECT_EQ(program.Terminate(), 0);
}

// The program's file handles are limited to a few dozen beyond those it
// has; a flood of connections must neither take them all (the device could
// then not be put back at the end) nor keep the program busy.
TEST_F(ProgramTest, AFloodOfConnectionsNeitherSpinsTheProgramNorKeepsItFromItsEnd)
{
    Program program;
    ASSERT_NE(WaitUntilActive(), 0u);
    rlimit limit{};
    ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
    // The soft limit becomes the descriptors already open plus 48, so the flood runs out of them
    // quickly.
    limit.rlim_cur = OpenHandles(program.Pid()) + 48;
    ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    std::vector<int> flood;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // At most 200 connections or 2 seconds; a failed connect is retried after 1 ms.
    while (flood.size() < 200 && std::chrono::steady_clock::now() < deadline) {
        const int fd = ConnectToWindowSocket(program.Pid(), false);
        if (fd >= 0)
            flood.push_back(fd);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A short pause, so the CPU count below sees the program after the flood's connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long ticks = CpuTicks(program.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Under half a second of CPU in one second, or 50 % of a core, while the connections stay
    // open.
    EXPECT_LT(CpuTicks(program.Pid()) - ticks, sysconf(_SC_CLK_TCK) / 2) << "it idles while the flood waits";
    size_t held = 0;
    for (const int fd : flood)
        held += ClosedByServer(fd) ? 0 : 1;
    // At most 16 connections may be kept open; the program has closed all the rest.
    EXPECT_LE(held, 16u) << "of " << flood.size() << " connections, the others were closed at once";

    EXPECT_EQ(program.Terminate(), 0);
    // Even with the flood connected it still has a descriptor to put the device back.
    EXPECT_EQ(AutoOrientationNow(), 1u) << "the device was put back, the flood still waiting";
    for (const int fd : flood)
        close(fd);
}

} // namespace
