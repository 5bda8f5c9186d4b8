#pragma once
#include <cstdint>

// A process as the device tells it apart: its id and the moment it started
// (clock ticks since the machine booted), so that an id given to a later
// process is not taken for it.
struct ProcessIdentity {
    int Pid = 0;
    uint64_t Started = 0;
};

ProcessIdentity CurrentProcessIdentity();

// True while that very process runs (a process that has ended but not yet
// been waited for has ended).
bool ProcessRuns(const ProcessIdentity& process);
