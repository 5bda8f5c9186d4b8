#pragma once
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

// An ordinary user for tests that the superuser runs: file permissions only
// mean something to a process that is not the superuser.
inline constexpr uid_t OrdinaryUserId = 65534;
inline constexpr gid_t OrdinaryGroupId = 65534;

bool RunsAsSuperuser();

struct ChildResult {
    std::optional<int> ExitCode; // nothing when it had to be killed
    std::string Stderr;
};

// Runs Body in a forked child, as OrdinaryUserId when AsOrdinaryUser and the
// test runs as the superuser, with its stderr captured; the exit code is
// Body's result. A child still running after TimeoutMs is killed.
ChildResult RunInChild(const std::function<int()>& body, bool asOrdinaryUser, int timeoutMs = 10000);
