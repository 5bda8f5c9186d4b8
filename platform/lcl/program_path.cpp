#include "platform/lcl/program_path.h"

#include "platform/wince/device_path.h"

#include <filesystem>
#include <system_error>

namespace {

std::string& ExeNameInUse()
{
    static std::string name;
    return name;
}

} // namespace

std::string ProgramExeName()
{
    if (!ExeNameInUse().empty())
        return ExeNameInUse();
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return DevicePathFromHost(self.string());
}

void UseProgramExeName(const std::string& devicePath)
{
    ExeNameInUse() = devicePath;
}
