/*
 * Checks the mapping between host paths with forward slashes and device paths with backslashes,
 * including spaces in names, in both directions. It also checks that the program's own name comes
 * back in device form, and that FileExists accepts device paths and reports true only for an
 * existing regular file.
 */
#include "platform/host/device_path.h"
#include "platform/lcl/file_exists.h"
#include "platform/lcl/program_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(DevicePath, RoundTripOfAHostPathWithSpaces)
{
    // Each slash becomes a backslash and spaces and dots pass unchanged, so the round trip gives
    // back the exact host string.
    const std::string host = "/tmp/my games/zandrovel dir/Sound.Music";
    const std::string device = DevicePathFromHost(host);
    EXPECT_EQ(device, "\\tmp\\my games\\zandrovel dir\\Sound.Music");
    EXPECT_EQ(HostPathFromDevice(device), host);
}

TEST(DevicePath, ProgramNameIsInDeviceForm)
{
    const std::string exe = ProgramExeName();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.find('/'), std::string::npos);
    EXPECT_EQ(exe.front(), '\\');
    EXPECT_TRUE(FileExists(exe));
}

TEST(DevicePath, FileExistsThroughADevicePathWithSpaces)
{
    const auto folder = std::filesystem::temp_directory_path() / "zandrovel path test" / "sub dir";
    std::filesystem::create_directories(folder);
    const auto file = folder / "a file.txt";
    std::ofstream(file) << "x";
    EXPECT_TRUE(FileExists(DevicePathFromHost(file.string())));
    // A directory that exists is still reported as not existing.
    EXPECT_FALSE(FileExists(DevicePathFromHost(folder.string())));
    EXPECT_FALSE(FileExists(DevicePathFromHost((folder / "none").string())));
    EXPECT_FALSE(FileExists(""));
    // Removes the whole "zandrovel path test" tree, not just "sub dir".
    std::filesystem::remove_all(folder.parent_path());
}

} // namespace
