#pragma once
#include "platform/host/device_state.h"
#include "platform/wince/window_api.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/process_stat.h"
#include "tests/support/text_file.h"
#include "tests/support/window_text.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The built program run as a process of its own, for tests of what several
// processes do to the device between them.

inline constexpr int StartTimeoutMs = 30000;

using Clock = TChildProcess::Clock;

inline Clock::time_point After(int milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

inline bool WaitFor(const std::function<bool()>& condition, Clock::time_point deadline = After(StartTimeoutMs))
{
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The built program, started on the test's device, without a display unless
// one is given; it is killed when it still runs at the object's end, or when
// the test process ends.
class Program {
public:
    // With a Gate (a pipe), the program starts once the test closes the
    // gate's writing end. With a StderrFile, what it says goes there. With
    // an X Display, its windows are shown there.
    explicit Program(const std::string& program = ZANDROVEL_PROGRAM, const int* gate = nullptr,
                     const std::string& stderrFile = {}, const std::string& display = {})
        : process_([&] {
              char byte = 0;
              if (gate && (close(gate[1]) != 0 || read(gate[0], &byte, 1) < 0))
                  return 126;
              if (!stderrFile.empty()) {
                  const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                  if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
                      return 126;
              }
              setenv("QT_QPA_PLATFORM", display.empty() ? "offscreen" : "xcb", 1);
              if (!display.empty())
                  setenv("DISPLAY", display.c_str(), 1);
              execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
              return 127;
          })
    {
    }

    int Pid() const { return process_.Pid(); }

    // The exit code, or nothing when it still runs at Deadline.
    std::optional<int> Wait(Clock::time_point deadline = After(StartTimeoutMs)) { return process_.WaitUntil(deadline); }

    // Ends it as the session does at logout; it puts the device back.
    std::optional<int> Terminate(Clock::time_point deadline = After(StartTimeoutMs))
    {
        kill(Pid(), SIGTERM);
        return Wait(deadline);
    }

    std::optional<int> Kill()
    {
        kill(Pid(), SIGKILL);
        return Wait();
    }

private:
    TChildProcess process_;
};

// Count copies of the program, started at once, each with its stderr in
// StderrFile(its number) when that is given; none when they cannot be.
inline std::vector<std::unique_ptr<Program>> StartAtOnce(int count,
                                                         const std::function<std::string(int)>& stderrFile = {})
{
    std::vector<std::unique_ptr<Program>> copies;
    int gate[2] = {-1, -1};
    if (pipe2(gate, O_CLOEXEC) != 0)
        return copies;
    for (int i = 0; i < count; ++i)
        copies.push_back(std::make_unique<Program>(ZANDROVEL_PROGRAM, gate, stderrFile ? stderrFile(i) : ""));
    close(gate[0]);
    close(gate[1]); // all start at once
    return copies;
}

// The program's window once its first activation is done (the caption then
// holds the title as written).
inline HWND WaitUntilActive(Clock::time_point deadline = After(StartTimeoutMs))
{
    HWND window = 0;
    WaitFor(
        [&] {
            window = FindWindowW(u"Window", u"zandrovel");
            return window != 0 && TextOf(window) == u"zandrovel";
        },
        deadline);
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

// Pid's first activation is done (the start and the activation each raise
// the thread's priority), also when its window cannot be found because
// another copy does not answer.
inline bool WaitUntilActivated(int pid, Clock::time_point deadline = After(StartTimeoutMs))
{
    return WaitFor([&] { return Only(ChangesBy(pid), "priority").size() >= 2; }, deadline);
}

// True while another process holds the lock on Path.
inline bool LockedElsewhere(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0)
        close(fd);
    return held;
}

// True once Pid, the program by now and no longer the test's child that
// starts it, has File open.
inline bool ProgramHasOpen(int pid, const std::string& file)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code ignored;
    if (std::filesystem::read_symlink(process + "/exe", ignored) != std::filesystem::canonical(ZANDROVEL_PROGRAM))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(process + "/fd", ignored))
        if (std::filesystem::read_symlink(entry.path(), ignored) == file)
            return true;
    return false;
}

// Stops Pid (SIGSTOP) at a moment it holds none of the device's locks, as a
// copy stopped at any other moment would hold up every other start.
inline bool StopWhileIdle(int pid, const TestDeviceFolder& device)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        kill(pid, SIGSTOP);
        if (!WaitFor([&] { return StateOf(pid) == 'T'; }))
            return false;
        if (!LockedElsewhere(device.File("windows.lock")) && !LockedElsewhere(device.File("device.lock")))
            return true;
        kill(pid, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
