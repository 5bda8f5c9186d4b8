/*
 * Maps the device path to a host path and stats it; an empty name, a failed stat or a directory
 * all give false.
 */
#include "platform/lcl/file_exists.h"

#include "platform/host/device_path.h"

#include <sys/stat.h>

bool FileExists(const std::string& fileName)
{
    if (fileName.empty())
        return false;
    struct stat info {};
    if (stat(HostPathFromDevice(fileName).c_str(), &info) != 0)
        return false;
    return !S_ISDIR(info.st_mode);
}
