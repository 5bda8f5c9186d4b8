#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// An ordinary user for tests that the superuser runs: file permissions only
// mean something to a process that is not the superuser.
inline constexpr uid_t OrdinaryUserId = 65534;
inline constexpr gid_t OrdinaryGroupId = 65534;

bool RunsAsSuperuser();

// Forks a child that the kernel kills as soon as the test process ends,
// however it ends: 0 in the child, the child's id (or -1) in the parent.
pid_t ForkChild();

// A child running Body (its result is the exit code) that never outlives
// the test: it dies with the test process, and the object kills it when it
// still runs at its end (a failed check returned early).
class TChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    explicit TChildProcess(const std::function<int()>& body);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The exit code (128 + the signal when a signal ended it), or nothing
    // when it still runs at Deadline.
    std::optional<int> WaitUntil(Clock::time_point deadline);
    std::optional<int> Wait(int timeoutMs) { return WaitUntil(Clock::now() + std::chrono::milliseconds(timeoutMs)); }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

struct ChildResult {
    std::optional<int> ExitCode; // nothing when it had to be killed
    std::string Stderr;
};

// Runs Body in a forked child, as OrdinaryUserId when AsOrdinaryUser and the
// test runs as the superuser, with its stderr captured; the exit code is
// Body's result. A child still running after TimeoutMs is killed.
ChildResult RunInChild(const std::function<int()>& body, bool asOrdinaryUser, int timeoutMs = 10000);
