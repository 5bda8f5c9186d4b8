/*
 * Converts paths by swapping every backslash for a slash, or the reverse; nothing else changes, so
 * "a\b" becomes "a/b".
 */
#include "platform/wince/device_path.h"

#include <algorithm>

std::string HostPathFromDevice(const std::string& devicePath)
{
    std::string host = devicePath;
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

std::string DevicePathFromHost(const std::string& hostPath)
{
    std::string device = hostPath;
    std::replace(device.begin(), device.end(), '/', '\\');
    return device;
}
