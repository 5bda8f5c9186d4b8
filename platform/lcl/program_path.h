#pragma once
#include <string>

// The running program's full file name in device form (backslashes).
std::string ProgramExeName();
