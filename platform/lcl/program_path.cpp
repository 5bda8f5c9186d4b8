#include "platform/lcl/program_path.h"

#include "platform/wince/device_path.h"

#include <filesystem>
#include <system_error>

std::string ProgramExeName()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return DevicePathFromHost(self.string());
}
