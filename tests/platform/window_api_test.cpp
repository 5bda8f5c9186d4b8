#include "platform/host/window_protocol.h"
#include "platform/lcl/forms.h"
#include "platform/wince/window_api.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/settle.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct TextCase {
    int maxCount;
    std::u16string copied;
};

TEST(WindowApi, GetWindowTextWCopiesLessThanMaxCountAndWritesNothingBeyond)
{
    TestDeviceFolder device;
    TForm form;
    form.SetCaption("zandrovel");
    const TextCase cases[] = {
        {0, u""}, {1, u""}, {4, u"zan"}, {9, u"zandrove"}, {10, u"zandrovel"}, {32, u"zandrovel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("maxCount " + std::to_string(c.maxCount));
        constexpr char16_t Guard = u'#';
        std::u16string buffer(40, Guard);
        const int copied = GetWindowTextW(form.Handle(), buffer.data(), c.maxCount);
        EXPECT_EQ(copied, static_cast<int>(c.copied.size()));
        EXPECT_EQ(buffer.substr(0, c.copied.size()), c.copied);
        // Only the text and its terminating zero, and nothing at all for none.
        const size_t written = c.maxCount > 0 ? c.copied.size() + 1 : 0;
        if (written > 0) {
            EXPECT_EQ(buffer[c.copied.size()], u'\0');
        }
        EXPECT_EQ(buffer.substr(written), std::u16string(buffer.size() - written, Guard));
    }
}

// A socket file left where nobody listens, as a process leaves it when killed.
void LeaveSocket(int pid)
{
    const WindowSocketAddress address(pid);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(bind(fd, address.Address(), address.Length()), 0);
    close(fd);
}

TEST(WindowApi, ALookupRemovesTheSocketsOfProcessesThatAreGoneOnly)
{
    TestDeviceFolder device;
    int gone = 0;
    {
        TChildProcess ended([] { return 0; });
        ASSERT_EQ(ended.Wait(10000), 0);
        gone = ended.Pid();
    }
    TChildProcess living([] {
        pause();
        return 0;
    });
    LeaveSocket(gone);
    LeaveSocket(living.Pid());
    EXPECT_EQ(FindWindowW(u"Window", u"nobody's"), 0u);
    EXPECT_FALSE(std::filesystem::exists(WindowSocketPath(gone))) << "the socket of a process that is gone";
    EXPECT_TRUE(std::filesystem::exists(WindowSocketPath(living.Pid())))
        << "a living process's socket that does not answer now";
}

// A listening socket in Pid's name, taking up to Queue connections that are
// not accepted yet; -1 when it cannot be made.
int ListenAs(int pid, int queue)
{
    const WindowSocketAddress address(pid);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && (bind(fd, address.Address(), address.Length()) != 0 || listen(fd, queue) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Answers every request on Listener at once, as a copy with one window,
// Number, does.
int AnswerAsOneWindow(int listener, uint32_t number)
{
    WindowReply found;
    found.Result = 1;
    found.Window = number;
    const std::string reply = EncodeWindowReply(found);
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return 1;
        std::string bytes;
        bool error = false;
        char chunk[256];
        ssize_t got = 0;
        while (!error && !DecodeWindowRequest(bytes, error) && (got = recv(fd, chunk, sizeof chunk, 0)) > 0)
            bytes.append(chunk, static_cast<size_t>(got));
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(fd);
    }
}

TEST(WindowApi, ALookupNeitherWaitsForNorHangsOnACopyThatDoesNotAnswer)
{
    TestDeviceFolder device;
    TChildProcess one([] {
        pause();
        return 0;
    });
    TChildProcess two([] {
        pause();
        return 0;
    });
    // The copy that does not answer (as a stopped one: its connections stay
    // in its queue) comes first when the copies are asked in turn.
    const int silent = std::min(one.Pid(), two.Pid());
    const int serving = std::max(one.Pid(), two.Pid());
    const int queue = ListenAs(silent, 2);
    const int served = ListenAs(serving, 16);
    ASSERT_GE(queue, 0);
    ASSERT_GE(served, 0);
    TChildProcess answering([served] { return AnswerAsOneWindow(served, 7); });

    // Far more lookups than the silent copy's queue holds, each of which
    // would wait out its reply time.
    TChildProcess looking([serving] {
        for (int i = 0; i < 20; ++i)
            if (FindWindowW(u"Window", u"zandrovel") != ((static_cast<HWND>(serving) << 32) | 7))
                return 1;
        return 0;
    });
    EXPECT_EQ(looking.Wait(10000), 0) << "each lookup finds the window that answers, at once";
    close(queue);
    close(served);
}

// More sockets that take a connection but never answer (copies stopped, or
// sockets left by a test) than the looking process may open handles.
constexpr int SilentSockets = 100;
constexpr rlim_t FewHandles = 64;
// Named after every silent one, so that it is asked last.
constexpr int LastPid = 999999999;
// A lookup has two seconds in all; one that waited that long for each group
// of silent sockets it can hold open would take four.
constexpr auto LookupLimit = std::chrono::milliseconds(3500);
enum LookingResult { AsExpected, NotAsExpected, LimitNotLowered, TooLate };

struct CrowdCase : NamedCase {
    bool answering; // a copy with a window answers at the last socket
};

class CrowdedWindowsFolder : public testing::TestWithParam<CrowdCase> {};

TEST_P(CrowdedWindowsFolder, ALookupShortOfHandlesAsksEverySocketWithinItsTime)
{
    TestDeviceFolder device;
    std::vector<int> silent;
    for (int i = 0; i < SilentSockets; ++i) {
        silent.push_back(ListenAs(1000 + i, 4));
        ASSERT_GE(silent.back(), 0);
    }
    const int served = GetParam().answering ? ListenAs(LastPid, 16) : -1;
    std::optional<TChildProcess> answering;
    if (GetParam().answering) {
        ASSERT_GE(served, 0);
        answering.emplace([served] { return AnswerAsOneWindow(served, 7); });
    }
    const HWND expected = GetParam().answering ? (static_cast<HWND>(LastPid) << 32) | 7 : 0;

    TChildProcess looking([&] {
        for (const int fd : silent)
            close(fd);
        if (served >= 0)
            close(served);
        rlimit handles{};
        getrlimit(RLIMIT_NOFILE, &handles);
        handles.rlim_cur = FewHandles;
        if (setrlimit(RLIMIT_NOFILE, &handles) != 0)
            return LimitNotLowered;
        const auto begun = std::chrono::steady_clock::now();
        const HWND found = FindWindowW(u"Window", u"zandrovel");
        if (std::chrono::steady_clock::now() - begun > LookupLimit)
            return TooLate;
        return found == expected ? AsExpected : NotAsExpected;
    });
    EXPECT_EQ(looking.Wait(10000), AsExpected)
        << NotAsExpected << ": " << (GetParam().answering ? "the answering copy was not found" : "a window found")
        << "; " << TooLate << ": the lookup took longer than its limit";
    for (const int fd : silent)
        close(fd);
    if (served >= 0)
        close(served);
}

INSTANTIATE_TEST_SUITE_P(WindowApi, CrowdedWindowsFolder,
                         testing::Values(CrowdCase{{"ACopyAnswersAtTheLastSocket"}, true},
                                         CrowdCase{{"NoCopyAnswers"}, false}),
                         CaseName());

// Only the user writes in the windows' folder, yet a link there could lead a
// lookup to any socket of the machine.
TEST(WindowApi, ALookupFollowsNoLinkInPlaceOfASocket)
{
    TestDeviceFolder device;
    TTempFolder outside;
    TChildProcess living([] {
        pause();
        return 0;
    });
    const std::string elsewhere = outside.File("elsewhere.sock");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(elsewhere.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, elsewhere.c_str(), elsewhere.size() + 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), WindowSocketPath(living.Pid()).c_str()), 0);

    EXPECT_EQ(FindWindowW(u"Window", u"nobody's"), 0u);
    pollfd waiting{listener, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the lookup connected through the link";
    close(listener);
}

// As a second start does with a first copy's hidden window.
TEST(WindowApi, AWindowShownAgainAndBroughtForwardIsActiveAgain)
{
    TestDeviceFolder device;
    TForm form;
    std::vector<std::string> trace;
    form.OnActivate = [&](TObject*) { trace.push_back("activated"); };
    form.OnDeactivate = [&](TObject*) { trace.push_back("deactivated"); };
    form.Show();
    Settle();
    ShowWindow(form.Handle(), SW_HIDE);
    Settle();
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(form.Handle());
    Settle();
    EXPECT_EQ(trace, (std::vector<std::string>{"activated", "deactivated", "activated"}));
    EXPECT_TRUE(form.Active());
}

} // namespace
