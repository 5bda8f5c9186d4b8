#pragma once
#include <string>

// True when the file (a device path) has readable attributes and is no directory.
bool FileExists(const std::string& fileName);
