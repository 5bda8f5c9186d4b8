#pragma once
#include <string>

// The temporaries that a write of a user's file makes beside the file carry
// the process that made them (its id and the moment it started), so that one
// a killed process left can be told from one that a running process is still
// writing, also when a later process got the same id.

// The name of this process's Counter-th temporary beside Target:
// "<target>.zandrovel-<pid>-<start time>-<counter>.tmp".
std::string TemporaryName(const std::string& target, unsigned counter);

// Removes from Folder the temporaries of processes that no longer run. A
// file of any other name, however like one it looks, a temporary of a
// process that runs, and one whose process cannot be told are left alone;
// what cannot be removed stays, unsaid: nothing depends on it.
void RemoveStaleTemporaries(const std::string& folder);

// The same for the temporaries of the file Path names only, which a write
// makes beside the file at the end of Path's symbolic links.
void RemoveStaleTemporariesOf(const std::string& path);
