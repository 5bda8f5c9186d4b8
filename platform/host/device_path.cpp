/*
 * Converts paths between device form (backslashes) and host form (slashes). One program folder can
 * be kept: its host path is given back verbatim, so a backslash inside its name survives the round
 * trip. KeepProgramFolder sets it and HostPathFromDevice reads it, both under the same mutex.
 */
#include "platform/host/device_path.h"

#include <algorithm>
#include <mutex>

namespace {

struct KeptFolder {
    std::mutex lock;
    std::string host;
    std::string device;
};

KeptFolder& Kept()
{
    static KeptFolder kept;
    return kept;
}

std::string Replaced(std::string path, char from, char to)
{
    std::replace(path.begin(), path.end(), from, to);
    return path;
}

} // namespace

std::string HostPathFromDevice(const std::string& devicePath)
{
    KeptFolder& kept = Kept();
    const std::lock_guard hold(kept.lock);
    const size_t length = kept.device.size();
    // The kept prefix matches only at a boundary. With host "/g\x" kept, its device form is
    // "\g\x", so "\g\x\f" gives "/g\x/f", while "\g\xy" falls through to a plain swap.
    if (length > 0 && devicePath.compare(0, length, kept.device) == 0 &&
        (devicePath.size() == length || devicePath[length] == '\\'))
        return kept.host + Replaced(devicePath.substr(length), '\\', '/');
    return Replaced(devicePath, '\\', '/');
}

std::string DevicePathFromHost(const std::string& hostPath)
{
    return Replaced(hostPath, '/', '\\');
}

void KeepProgramFolder(const std::string& hostFolder)
{
    KeptFolder& kept = Kept();
    const std::lock_guard hold(kept.lock);
    // The root needs no keeping: no name in it is left to mistake.
    kept.host = hostFolder == "/" ? std::string() : hostFolder;
    // An empty host folder gives an empty device form, which the length check treats as nothing
    // kept.
    kept.device = DevicePathFromHost(kept.host);
}
