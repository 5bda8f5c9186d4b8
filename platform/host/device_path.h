#pragma once
#include <string>

// Programs see device paths (backslashes); the host file system wants slashes.
// Every file operation of the platform layer goes through HostPathFromDevice.
std::string HostPathFromDevice(const std::string& devicePath);
std::string DevicePathFromHost(const std::string& hostPath);

// A backslash in a host folder's name reads as a delimiter once the path is
// in device form, so the device form alone cannot bring the folder back. The
// program's folder is kept as its host path: a device path in that folder or
// below maps back to it. An empty folder keeps none.
void KeepProgramFolder(const std::string& hostFolder);
