#pragma once
#include "platform/host/device_state.h"
#include "platform/wince/window_api.h"
#include "tests/support/window_text.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The built program run as a process of its own, for tests of what several
// processes do to the device between them.

inline constexpr int StartTimeoutMs = 30000;

inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = StartTimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The built program, started on the test's device without a display.
class Program {
public:
    // With a Gate (a pipe), the program starts once the test closes the
    // gate's writing end. With a StderrFile, what it says goes there.
    explicit Program(const std::string& program = ZANDROVEL_PROGRAM, const int* gate = nullptr,
                     const std::string& stderrFile = {})
    {
        pid_ = fork();
        if (pid_ == 0) {
            char byte = 0;
            if (gate && (close(gate[1]) != 0 || read(gate[0], &byte, 1) < 0))
                _exit(126);
            if (!stderrFile.empty()) {
                const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                    _exit(126);
            }
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program()
    {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    int Pid() const { return pid_; }

    // The exit code, or nothing when it still runs after the wait.
    std::optional<int> Wait(int timeoutMs = StartTimeoutMs)
    {
        WaitFor([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_.has_value();
        }, timeoutMs);
        return exitCode_;
    }

    // Ends it as the session does at logout; it puts the device back.
    std::optional<int> Terminate(int timeoutMs = StartTimeoutMs)
    {
        kill(pid_, SIGTERM);
        return Wait(timeoutMs);
    }

    std::optional<int> Kill()
    {
        kill(pid_, SIGKILL);
        return Wait();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

// The program's window once its first activation is done (the caption then
// holds the title as written).
inline HWND WaitUntilActive()
{
    HWND window = 0;
    WaitFor([&] {
        window = FindWindowW(u"Window", u"zandrovel");
        return window != 0 && TextOf(window) == u"zandrovel";
    });
    return window;
}

// The device changes that Pid journalled, as "subject value".
inline std::vector<std::string> ChangesBy(int pid, size_t from = 0)
{
    std::vector<std::string> changes;
    const auto journal = ReadDeviceJournal();
    for (size_t i = from; i < journal.size(); ++i)
        if (journal[i].Pid == pid)
            changes.push_back(journal[i].Subject + " " + journal[i].Value);
    return changes;
}

// The values of the changes of one subject.
inline std::vector<std::string> Only(const std::vector<std::string>& changes, const std::string& subject)
{
    std::vector<std::string> only;
    for (const auto& change : changes)
        if (change.rfind(subject + " ", 0) == 0)
            only.push_back(change.substr(subject.size() + 1));
    return only;
}
