/*
 * Gives the program's path from a path a test set or from /proc/self/exe. Each call records the
 * program's host folder through KeepProgramFolder.
 */
#include "platform/lcl/program_path.h"

#include "platform/host/device_path.h"

#include <filesystem>
#include <system_error>

namespace {

// The program's path as a test gives it: in device form or in host form.
struct GivenPath {
    std::string device;
    std::string host;
};

GivenPath& Given()
{
    static GivenPath given;
    return given;
}

std::string HostExeName()
{
    if (!Given().host.empty())
        return Given().host;
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

} // namespace

std::string ProgramExeName()
{
    if (!Given().device.empty()) {
        // A device path comes with no host folder, so an empty folder is kept.
        KeepProgramFolder({});
        return Given().device;
    }
    const std::string host = HostExeName();
    KeepProgramFolder(std::filesystem::path(host).parent_path().string());
    return DevicePathFromHost(host);
}

void UseProgramExeName(const std::string& devicePath)
{
    // Each setter clears the other form, so only the last one set counts.
    Given() = {devicePath, {}};
}

void UseProgramHostPath(const std::string& hostPath)
{
    Given() = {{}, hostPath};
}
