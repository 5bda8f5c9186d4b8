#pragma once
#include <string>

// The running program's full file name in device form (backslashes).
std::string ProgramExeName();

// For tests that run the program's start in a folder of their own: while
// DevicePath is not empty, ProgramExeName gives it instead.
void UseProgramExeName(const std::string& devicePath);
