#pragma once
#include <string>

// The running program's full file name in device form (backslashes). The
// program's folder is kept in host form, so files beside the program are
// found whatever characters the folder's name holds.
std::string ProgramExeName();

// For tests that run the program's start in a folder of their own: while
// DevicePath is not empty, ProgramExeName gives it instead.
void UseProgramExeName(const std::string& devicePath);
// The same with the program's host path, whose folder is then kept.
void UseProgramHostPath(const std::string& hostPath);
