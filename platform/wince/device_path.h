#pragma once
#include <string>

// Programs see device paths (backslashes); the host file system wants slashes.
// Every file operation of the platform layer goes through HostPathFromDevice.
std::string HostPathFromDevice(const std::string& devicePath);
std::string DevicePathFromHost(const std::string& hostPath);
