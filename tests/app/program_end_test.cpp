#include "app/app.h"
#include "platform/host/lock_wait.h"
#include "platform/wince/display.h"
#include "platform/wince/registry_store.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/case_name.h"
#include "tests/support/device_folder.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_folder.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>

// The end after a termination signal while another process keeps one of
// the program's locks: it comes within the limit whatever the holder does,
// puts the device back whenever the device lock can be had in that time, and
// writes the settings only under their lock.

namespace {

using std::chrono::milliseconds;
using Kind = TLockHolder::Kind;

constexpr uint32_t UsersAngle = DMDO_180;
// The limit and a margin for a loaded machine.
constexpr milliseconds EndTimeout = EndingLimit + milliseconds(5000);
constexpr milliseconds Never = TLockHolder::Never;
const std::string UsersSettings = "; my sound card\n[Kernel]\nSampleRate=11025\n";

enum class Held { Settings, Device };

struct EndCase : NamedCase {
    Held lock;
    Kind holder;
    milliseconds letGoAfterSignal; // Never: a holder stopped or stuck
    bool settingsSaved;
    bool deviceBack;
};

// The lines of Text that name Part.
int LinesNaming(const std::string& text, const std::string& part)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

class ProgramEnd : public testing::TestWithParam<EndCase> {
protected:
    ProgramEnd() { RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, UsersAngle); }

    std::string LockPath() const
    {
        return GetParam().lock == Held::Settings ? folder.File("zandrovel.Ini.lock") : device.File("device.lock");
    }

    TestDeviceFolder device;
    ProgramFolder folder{ShippedSong()};
    TTempFolder outside;
};

TEST_P(ProgramEnd, ComesWithinTheLimitWhateverHoldsALock)
{
    const EndCase& c = GetParam();
    const std::string settings = folder.File("zandrovel.Ini");
    WriteTextFile(settings, UsersSettings);
    Program program(folder.Program(), nullptr, outside.File("said"));
    ASSERT_NE(WaitUntilActive(), 0u);
    ASSERT_EQ(AutoOrientationNow(), 0u) << "forced while it runs";

    TLockHolder holder(LockPath(), c.holder, milliseconds(200));
    ASSERT_TRUE(holder.Held());
    const auto signalled = Clock::now();
    kill(program.Pid(), SIGTERM);
    holder.LetGoAfter(c.letGoAfterSignal);
    EXPECT_EQ(program.Wait(signalled + EndTimeout), 0) << "ended within the limit";
    holder.LetGo();

    const std::string said = ReadTextFile(outside.File("said"));
    if (c.settingsSaved) {
        const std::string saved = ReadTextFile(settings);
        EXPECT_EQ(saved.rfind(UsersSettings, 0), 0u) << saved;
        EXPECT_NE(saved.find("BufferCount=6\n"), std::string::npos) << saved;
        EXPECT_EQ(LinesNaming(said, settings), 0) << said;
    } else {
        EXPECT_EQ(ReadTextFile(settings), UsersSettings) << "left as it is";
        EXPECT_EQ(LinesNaming(said, settings), 1) << "said once: " << said;
    }
    EXPECT_EQ(LinesNaming(said, device.File("device.lock")), c.deviceBack ? 0 : 1) << said;
    if (c.deviceBack) {
        EXPECT_EQ(AutoOrientationNow(), 1u);
        EXPECT_EQ(EmulatedDisplayOrientation(), UsersAngle);
        EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
    } else {
        EXPECT_EQ(AutoOrientationNow(), 0u) << "not changed without the device lock";
        EXPECT_TRUE(std::filesystem::exists(device.File("restore.txt"))) << "kept for the next start";
    }
}

// A case a row or two, read as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ProgramEnd, ProgramEnd,
    testing::Values(
        EndCase{{"ASettingsLockThatIsNeverLetGoKeepsTheFileAndPutsTheDeviceBack"},
                Held::Settings, Kind::Exclusive, Never, false, true},
        // A save waits for readers too: two copies' saves never interleave.
        EndCase{{"ASharedSettingsLockThatIsNeverLetGoKeepsTheFile"},
                Held::Settings, Kind::Shared, Never, false, true},
        EndCase{{"ASettingsLockLetGoSoonAfterTheSignalIsWaitedFor"},
                Held::Settings, Kind::Exclusive, milliseconds(100), true, true},
        EndCase{{"ADeviceLockLetGoSoonAfterTheSignalIsWaitedFor"},
                Held::Device, Kind::Exclusive, milliseconds(100), true, true},
        EndCase{{"ADeviceLockHolderThatTakesMostOfTheLimitIsWaitedFor"},
                Held::Device, Kind::Exclusive, DeviceEndingWait * 3 / 4, true, true},
        EndCase{{"AReaderThatComesBackAgainAndAgainDoesNotKeepTheDeviceFromBeingPutBack"},
                Held::Device, Kind::RepeatedReader, Never, true, true},
        EndCase{{"ADeviceLockThatIsNeverLetGoLeavesTheDeviceForTheNextStart"},
                Held::Device, Kind::Exclusive, Never, true, false}),
    CaseName());
// clang-format on

} // namespace
