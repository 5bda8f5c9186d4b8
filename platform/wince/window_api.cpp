#include "platform/wince/window_api.h"

#include "platform/host/device_state.h"
#include "platform/host/termination_signals.h"
#include "platform/host/window_protocol.h"
#include "platform/host/write_all.h"
#include "platform/wince/window_host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A process that does not answer in this time is passed over; its message
// loop may be busy, and the caller must not hang for it.
constexpr int ReplyTimeoutMs = 2000;
// A program asked to end stops waiting within this long.
constexpr int64_t TerminationPollMs = 100;
// Connections a lookup holds open at a time, well under the usual limit of
// 1024 handles, so that a folder with more sockets than the process may
// open still has each of them asked.
constexpr size_t AskedAtOnceLimit = 256;

int ProcessOf(HWND window)
{
    return static_cast<int>(window >> 32);
}

uint32_t NumberOf(HWND window)
{
    return static_cast<uint32_t>(window & 0xFFFFFFFF);
}

HWND HandleOf(int pid, uint32_t number)
{
    return (static_cast<HWND>(pid) << 32) | number;
}

std::optional<std::u16string> TextOf(LPCWSTR text)
{
    if (!text)
        return std::nullopt;
    std::u16string value(text);
    if (value.size() > WindowTextLimit)
        value.resize(WindowTextLimit);
    return value;
}

// A peer that has gone raises no SIGPIPE: the send just fails.
bool SendAll(int fd, const std::string& bytes)
{
    return PutAll(bytes, [fd](const char* data, size_t size) { return send(fd, data, size, MSG_NOSIGNAL); }) ==
           bytes.size();
}

void RemoveStaleSocket(int pid, const std::string& path)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        unlink(path.c_str());
}

// A link in the windows' folder could lead to any socket of the machine.
bool IsSocket(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        ReportDeviceLink(path, "no window is looked for there");
    return S_ISSOCK(info.st_mode);
}

// A request sent to another process, its reply still to come.
struct Asked {
    int Pid;
    int Fd;
    std::string Bytes;
};

// What SendRequest gives when this process has no handle to spare for it.
constexpr int NoHandleLeft = -2;

// Connects to Pid's socket and sends Request, without waiting: -1 when the
// process cannot take it now (gone, or its queue full as it does not accept).
int SendRequest(const std::string& folder, int pid, const std::string& request)
{
    errno = 0;
    const WindowSocketAddress address(folder, pid);
    const auto outOfHandles = [] { return errno == EMFILE || errno == ENFILE; };
    if (!address.Valid())
        return outOfHandles() ? NoHandleLeft : -1;
    if (!IsSocket(address.Path()))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return outOfHandles() ? NoHandleLeft : -1;
    if (connect(fd, address.Address(), address.Length()) != 0) {
        if (errno == ECONNREFUSED)
            RemoveStaleSocket(pid, address.Path());
    } else if (SendAll(fd, request)) {
        return fd;
    }
    close(fd);
    return -1;
}

// Reads what the asked process sent; true once the call is done (its reply
// complete, broken or cut off), with Reply set when it was whole.
bool ReadReply(Asked& call, std::optional<WindowReply>& reply)
{
    char chunk[1024];
    const ssize_t got = recv(call.Fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    if (got <= 0)
        return true;
    call.Bytes.append(chunk, static_cast<size_t>(got));
    bool error = false;
    reply = DecodeWindowReply(call.Bytes, error);
    return reply || error;
}

// Asks the processes of Pids, lowest first, and gives the first reply that
// Wanted takes, with the process that sent it (of replies that come
// together, the lowest process id's). All of them together have
// ReplyTimeoutMs, so one that does not answer holds up only a caller that
// has no other answer to take. They are asked in groups of at most
// AskedAtOnceLimit, fewer when handles run short. Each group has its share
// of the time left, as much as every group still to come, once the time
// that asking the rest takes (as long as asking took so far, per socket) is
// set aside: on a loaded machine that is much of it.
std::optional<std::pair<int, WindowReply>> Ask(const std::vector<int>& pids, const WindowRequest& request,
                                               bool (*wanted)(const WindowReply&))
{
    using Clock = std::chrono::steady_clock;
    const std::string bytes = EncodeWindowRequest(request);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReplyTimeoutMs);
    const std::string folder = WindowSocketFolder();
    std::vector<Asked> calls;
    auto groupEnd = deadline;
    size_t next = 0;
    std::optional<std::pair<int, WindowReply>> answer;
    std::vector<pollfd> waits;
    while (!answer && !TerminationRequested()) {
        auto now = Clock::now();
        if (now >= deadline)
            break;
        const auto asking = now;
        if (now >= groupEnd) {
            for (const Asked& call : calls)
                close(call.Fd);
            calls.clear();
        }
        if (calls.empty()) {
            const size_t first = next;
            while (next < pids.size() && calls.size() < AskedAtOnceLimit) {
                const int fd = SendRequest(folder, pids[next], bytes);
                // A handle comes free as a call ends; with none open, none will.
                if (fd == NoHandleLeft && !calls.empty())
                    break;
                if (fd >= 0)
                    calls.push_back({pids[next], fd, {}});
                ++next;
            }
            if (calls.empty())
                break;
            now = Clock::now();
            const auto asked = static_cast<int64_t>(calls.size());
            const auto waiting = static_cast<int64_t>(pids.size() - next);
            const auto askingTheRest = (now - asking) * waiting / static_cast<int64_t>(next - first);
            const auto left = std::max<Clock::duration>(deadline - now - askingTheRest, {});
            groupEnd = now + left * asked / (asked + waiting);
        }
        waits.clear();
        for (const Asked& call : calls)
            waits.push_back({call.Fd, POLLIN, 0});
        // Never below zero, which would wait without end: asking may take
        // past the group's end on a loaded machine.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(groupEnd - now).count();
        const int ready =
            poll(waits.data(), waits.size(), static_cast<int>(std::clamp<int64_t>(left, 0, TerminationPollMs)));
        if (ready < 0 && errno != EINTR)
            break;
        std::vector<Asked> open;
        for (size_t i = 0; i < calls.size(); ++i) {
            std::optional<WindowReply> reply;
            if (waits[i].revents == 0 || !ReadReply(calls[i], reply)) {
                open.push_back(std::move(calls[i]));
                continue;
            }
            close(calls[i].Fd);
            if (reply && !answer && wanted(*reply))
                answer.emplace(calls[i].Pid, std::move(*reply));
        }
        calls = std::move(open);
    }
    for (const Asked& call : calls)
        close(call.Fd);
    return answer;
}

std::optional<WindowReply> CallRemote(int pid, const WindowRequest& request)
{
    const auto answer = Ask({pid}, request, [](const WindowReply&) { return true; });
    return answer ? std::optional<WindowReply>(answer->second) : std::nullopt;
}

std::optional<WindowReply> Call(int pid, const WindowRequest& request)
{
    if (pid == getpid())
        return ExecuteWindowRequest(request);
    return CallRemote(pid, request);
}

BOOL CallOnWindow(HWND window, WindowOp op, int32_t argument = 0, std::optional<std::u16string> text = {})
{
    if (window == 0)
        return FALSE;
    WindowRequest request;
    request.Op = op;
    request.Window = NumberOf(window);
    request.Argument = argument;
    request.Text = std::move(text);
    const auto reply = Call(ProcessOf(window), request);
    return reply ? reply->Result : FALSE;
}

// The other processes with a window socket, lowest process id first.
std::vector<int> OtherWindowProcesses()
{
    std::vector<int> pids;
    const std::string folder = WindowSocketFolder();
    DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
    if (!dir)
        return pids;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const auto dot = name.find(".sock");
        if (dot == std::string::npos || dot == 0 || dot + 5 != name.size() ||
            name.find_first_not_of("0123456789") != dot || dot > 9)
            continue;
        const int pid = std::stoi(name.substr(0, dot));
        if (pid > 0 && pid != getpid())
            pids.push_back(pid);
    }
    closedir(dir);
    std::sort(pids.begin(), pids.end());
    return pids;
}

} // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    WindowRequest request;
    request.Op = WindowOp::Find;
    request.ClassName = TextOf(className);
    request.Text = TextOf(windowName);
    const auto isFound = [](const WindowReply& reply) { return reply.Result != 0 && reply.Window != 0; };
    const WindowReply own = ExecuteWindowRequest(request);
    if (isFound(own))
        return HandleOf(static_cast<int>(getpid()), own.Window);
    // Many at once: copies that do not answer (stopped, or busy) keep no
    // lookup from finding another copy's window.
    const auto other = Ask(OtherWindowProcesses(), request, isFound);
    return other ? HandleOf(other->first, other->second.Window) : 0;
}

BOOL IsWindowVisible(HWND window)
{
    return CallOnWindow(window, WindowOp::IsVisible);
}

BOOL SetForegroundWindow(HWND window)
{
    return CallOnWindow(window, WindowOp::SetForeground);
}

BOOL ShowWindow(HWND window, int command)
{
    return CallOnWindow(window, WindowOp::Show, command);
}

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return CallOnWindow(window, WindowOp::SetText, 0, TextOf(text ? text : u""));
}

int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    buffer[0] = 0;
    if (window == 0)
        return 0;
    WindowRequest request;
    request.Op = WindowOp::GetText;
    request.Window = NumberOf(window);
    const auto reply = Call(ProcessOf(window), request);
    if (!reply || !reply->Result)
        return 0;
    const int count = std::min(static_cast<int>(reply->Text.size()), maxCount - 1);
    std::copy_n(reply->Text.begin(), count, buffer);
    buffer[count] = 0;
    return count;
}
