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
#include "tests/support/x_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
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

// The test's device and program folder, with the user's own settings and
// display angle.
class ProgramEndFixture {
protected:
    ProgramEndFixture()
    {
        RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, UsersAngle);
        WriteTextFile(settings, UsersSettings);
    }

    std::string LockPath(Held lock) const
    {
        return lock == Held::Settings ? folder.File("zandrovel.Ini.lock") : device.File("device.lock");
    }

    // What the end left: the settings written, or left as they are and that
    // said once; the device put back, or left for the next start and that
    // said once.
    void ExpectTheEnd(bool settingsSaved, bool deviceBack) const
    {
        const std::string said = ReadTextFile(outside.File("said"));
        if (settingsSaved) {
            const std::string saved = ReadTextFile(settings);
            EXPECT_EQ(saved.rfind(UsersSettings, 0), 0u) << saved;
            EXPECT_NE(saved.find("BufferCount=6\n"), std::string::npos) << saved;
            EXPECT_EQ(LinesNaming(said, settings), 0) << said;
        } else {
            EXPECT_EQ(ReadTextFile(settings), UsersSettings) << "left as it is";
            EXPECT_EQ(LinesNaming(said, settings), 1) << "said once: " << said;
        }
        EXPECT_EQ(LinesNaming(said, device.File("device.lock")), deviceBack ? 0 : 1) << said;
        if (deviceBack) {
            EXPECT_EQ(AutoOrientationNow(), 1u);
            EXPECT_EQ(EmulatedDisplayOrientation(), UsersAngle);
            EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
        } else {
            EXPECT_EQ(AutoOrientationNow(), 0u) << "not changed without the device lock";
            EXPECT_TRUE(std::filesystem::exists(device.File("restore.txt"))) << "kept for the next start";
        }
    }

    TestDeviceFolder device;
    ProgramFolder folder{ShippedSong()};
    TTempFolder outside;
    const std::string settings = folder.File("zandrovel.Ini");
};

class ProgramEnd : public ProgramEndFixture, public testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, ComesWithinTheLimitWhateverHoldsALock)
{
    const EndCase& c = GetParam();
    Program program(folder.Program(), nullptr, outside.File("said"));
    ASSERT_NE(WaitUntilActive(), 0u);
    ASSERT_EQ(AutoOrientationNow(), 0u) << "forced while it runs";

    TLockHolder holder(LockPath(c.lock), c.holder, milliseconds(200));
    ASSERT_TRUE(holder.Held());
    const auto signalled = Clock::now();
    kill(program.Pid(), SIGTERM);
    holder.LetGoAfter(c.letGoAfterSignal);
    EXPECT_EQ(program.Wait(signalled + EndTimeout), 0) << "ended within the limit";
    holder.LetGo();
    ExpectTheEnd(c.settingsSaved, c.deviceBack);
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

// The ends that the program does not choose, under an X server of the
// test's own: the server goes or kills the window (the display library then
// ends the program with exit()), or the window is closed as a window manager
// closes it, which is what the menu's Close does too. Each is the normal end
// within the limit, also while another process keeps a lock for good.

enum class Trigger { ServerEnds, WindowKilled, InterruptServerAndGame, WindowClosed };

struct OutsideEndCase : NamedCase {
    Trigger trigger;
    std::optional<Held> stuck; // a lock another process never lets go
    bool settingsSaved;
    bool deviceBack;
};

class ProgramEndFromOutside : public ProgramEndFixture, public testing::TestWithParam<OutsideEndCase> {};

TEST_P(ProgramEndFromOutside, IsTheNormalEndWithinTheLimit)
{
    const OutsideEndCase& c = GetParam();
    TXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no X server could be started";
    Program program(folder.Program(), nullptr, outside.File("said"), server.Display());
    ASSERT_NE(WaitUntilActive(), 0u);
    ASSERT_EQ(AutoOrientationNow(), 0u) << "forced while it runs";
    // Found once it is active: its window may be made anew while it starts.
    const uint32_t window = server.FindWindow("zandrovel");
    ASSERT_NE(window, 0u);

    std::unique_ptr<TLockHolder> holder;
    if (c.stuck) {
        holder = std::make_unique<TLockHolder>(LockPath(*c.stuck), Kind::Exclusive);
        ASSERT_TRUE(holder->Held());
    }
    const auto asked = Clock::now();
    switch (c.trigger) {
    case Trigger::ServerEnds: server.End(); break;
    case Trigger::WindowKilled: server.KillClientOf(window); break;
    case Trigger::InterruptServerAndGame: // Ctrl-C on xvfb-run
        kill(server.Pid(), SIGINT);
        kill(program.Pid(), SIGINT);
        break;
    case Trigger::WindowClosed: server.CloseWindow(window); break;
    }
    const std::optional<int> code = program.Wait(asked + EndTimeout);
    ASSERT_TRUE(code) << "ended within the limit; it said: " << ReadTextFile(outside.File("said"));
    if (holder)
        holder->LetGo();
    // The display library's exit() gives 1.
    if (c.trigger == Trigger::WindowClosed)
        EXPECT_EQ(*code, 0);
    else
        EXPECT_THAT(*code, testing::AnyOf(0, 1));
    const std::string said = ReadTextFile(outside.File("said"));
    EXPECT_EQ(LinesNaming(said, "Sanitizer") + LinesNaming(said, "runtime error"), 0) << said;
    ExpectTheEnd(c.settingsSaved, c.deviceBack);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    ProgramEndFromOutside, ProgramEndFromOutside,
    testing::Values(
        OutsideEndCase{{"TheDisplayServerEnds"}, Trigger::ServerEnds, std::nullopt, true, true},
        OutsideEndCase{{"TheDisplayServerEndsWhileTheSettingsLockIsStuck"},
                       Trigger::ServerEnds, Held::Settings, false, true},
        OutsideEndCase{{"TheDisplayServerEndsWhileTheDeviceLockIsStuck"},
                       Trigger::ServerEnds, Held::Device, true, false},
        OutsideEndCase{{"TheServerKillsTheWindow"}, Trigger::WindowKilled, std::nullopt, true, true},
        OutsideEndCase{{"AnInterruptReachesTheServerAndTheGameAtOnce"},
                       Trigger::InterruptServerAndGame, std::nullopt, true, true},
        OutsideEndCase{{"TheWindowIsClosed"}, Trigger::WindowClosed, std::nullopt, true, true},
        OutsideEndCase{{"TheWindowIsClosedWhileTheSettingsLockIsStuck"},
                       Trigger::WindowClosed, Held::Settings, false, true},
        OutsideEndCase{{"TheWindowIsClosedWhileTheDeviceLockIsStuck"},
                       Trigger::WindowClosed, Held::Device, true, false}),
    CaseName());
// clang-format on

} // namespace
