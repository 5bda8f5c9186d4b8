/*
 * Tests that run the program as child processes against a test device folder and an emulated
 * registry, and check that the user's auto-orientation and display rotation always come back and
 * no restore record is left. The fixture writes the user's values before each test, and each test
 * starts Program copies and drives them with signals, Terminate or Kill. It then reads the device
 * state, the changes journalled under each copy's pid, and the lines each copy wrote to its file
 * in the outside folder. Parameterised suites take a NamedCase whose name CaseName turns into the
 * test name.
 */
#include "app/app.h"
#include "platform/host/device_state.h"
#include "platform/host/process_identity.h"
#include "platform/wince/display.h"
#include "platform/wince/registry_store.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/case_name.h"
#include "tests/support/child_environment.h"
#include "tests/support/device_folder.h"
#include "tests/support/error_lines.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// What several copies of the program, and whatever stands in the device
// folder, do to the user's device: it always ends with the user's own values.

namespace {

// The user's rotation, written to the registry before each test and expected back from the
// emulated display at the end.
constexpr uint32_t UsersAngle = DMDO_180;
// One gibibyte (2^30 bytes); ftruncate gives the file this size without writing its data.
constexpr off_t HugeFileSize = off_t{1} << 30;
// Far below the minutes that reading a huge file took, or the endless wait
// for a stopped copy, yet safe on a loaded machine.
constexpr int EndTimeoutMs = 10000;

// How many times Text holds Part.
size_t Count(const std::string& text, const std::string& part)
{
    // Counts matches that do not overlap, because each search starts after the last match:
    // Count("aaaa", "aa") finds offsets 0 and 2 and gives 2.
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

bool Exists(const std::string& path)
{
    // lstat looks at a link itself, so a symbolic link that leads nowhere still counts as
    // existing, unlike std::filesystem::exists.
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// A sparse file of a gigabyte, which takes no room on the disk.
void MakeHuge(const std::string& path)
{
    // O_CLOEXEC keeps this descriptor out of any program the test starts later.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, HugeFileSize), 0);
    close(fd);
}

// Each test gets a fresh device folder for the program and a separate outside folder for targets
// and for what copies say; device.File and outside.File give paths inside each.
class ProgramDevice : public testing::Test {
protected:
    // Runs before every test, so each one starts with the user's values in place: auto-orientation
    // 1 and the display at UsersAngle.
    ProgramDevice()
    {
        // The user's own values: auto-rotation on, the display turned.
        RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, UsersAngle);
        RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 1);
    }

    // The device as the user left it, and nothing left behind.
    void ExpectTheUsersDevice()
    {
        // Auto-orientation 1 is the user's value, and 0 is the forced value the checks below
        // expect while a copy runs.
        EXPECT_EQ(AutoOrientationNow(), 1u);
        EXPECT_EQ(EmulatedDisplayOrientation(), UsersAngle);
        // The streamed text shows what was left in the record if one is still there.
        EXPECT_FALSE(Exists(device.File("restore.txt"))) << ReadTextFile(device.File("restore.txt"));
    }

    // Reads the file given as the third Program argument, where that copy writes what it says.
    std::string Said(const std::string& name) const { return ReadTextFile(outside.File(name)); }

    TestDeviceFolder device;
    TTempFolder outside;
};

// ---- Several copies ----

enum class Step { ContinueFirst, EndFirst, EndSecond, KillFirst, KillSecond, StartAndEndAnother };

// The steps are applied in order to the two copies started at the beginning of the test.
struct CopiesCase : NamedCase {
    std::vector<Step> steps;
};

class SeveralCopies : public ProgramDevice, public testing::WithParamInterface<CopiesCase> {};

// The first copy stops answering (SIGSTOP), so a second start cannot find its
// window, waits out the reply time and runs as well.
TEST_P(SeveralCopies, EndWithTheUsersValuesWhateverTheOrderTheyEndIn)
{
    Program first;
    ASSERT_TRUE(WaitUntilActivated(first.Pid()));
    // The stopped first copy keeps the device forced and its record in place, yet cannot answer a
    // second start.
    ASSERT_TRUE(StopWhileIdle(first.Pid(), device));
    Program second;
    ASSERT_TRUE(WaitUntilActivated(second.Pid())) << "it runs when the first does not answer";
    // The second copy finds the device already forced by the first, and it still reads as forced.
    EXPECT_EQ(AutoOrientationNow(), 0u);

    // These track whether any copy still runs, so the forced state is only checked while one does.
    bool firstRuns = true;
    bool secondRuns = true;
    for (const Step step : GetParam().steps) {
        switch (step) {
        // Resumes the stopped first copy; it keeps running, so its flag is unchanged.
        case Step::ContinueFirst: kill(first.Pid(), SIGCONT); break;
        case Step::EndFirst:
            EXPECT_EQ(first.Terminate(), 0);
            firstRuns = false;
            break;
        case Step::EndSecond:
            EXPECT_EQ(second.Terminate(), 0);
            secondRuns = false;
            break;
        // A killed copy cannot put anything back, so when both are killed the record is left for
        // the next start.
        case Step::KillFirst:
            first.Kill();
            firstRuns = false;
            break;
        case Step::KillSecond:
            second.Kill();
            secondRuns = false;
            break;
        // The braces give another its own scope inside the case, so it is destroyed before the
        // next step.
        case Step::StartAndEndAnother: {
            // With both copies killed this start finds nobody to hand over to, runs, and puts the
            // user's values back when it ends.
            Program another;
            ASSERT_NE(WaitUntilActive(), 0u);
            EXPECT_EQ(another.Terminate(), 0);
            break;
        }
        }
        // After every step, while at least one copy runs, the device must stay forced and the
        // record must still be there.
        if (firstRuns || secondRuns) {
            EXPECT_EQ(AutoOrientationNow(), 0u) << "forced while a copy runs";
            EXPECT_TRUE(Exists(device.File("restore.txt")));
        }
    }
    ExpectTheUsersDevice();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramDevice, SeveralCopies,
    testing::Values(CopiesCase{{"TheFirstEndsFirst"}, {Step::ContinueFirst, Step::EndFirst, Step::EndSecond}},
                    CopiesCase{{"TheSecondEndsFirst"}, {Step::EndSecond, Step::ContinueFirst, Step::EndFirst}},
                    CopiesCase{{"TheStoppedFirstIsKilled"}, {Step::KillFirst, Step::EndSecond}},
                    CopiesCase{{"TheSecondIsKilled"}, {Step::KillSecond, Step::ContinueFirst, Step::EndFirst}},
                    CopiesCase{{"BothAreKilledAndTheNextStartPutsBack"},
                               {Step::KillFirst, Step::KillSecond, Step::StartAndEndAnother}}),
    CaseName());

TEST_F(ProgramDevice, ARecordOfACopyThatStillRunsIsNotPutBack)
{
    // This test's process holds the device as a copy that runs would: the
    // user's value in the record, the device forced.
    const ProcessIdentity self = CurrentProcessIdentity();
    // The record names this test's process by pid and start time, so the program takes its owner
    // for a copy that still runs.
    const std::string holder = "Pid=" + std::to_string(self.Pid) + "\nStarted=" + std::to_string(self.Started) + "\n";
    WriteTextFile(device.File("restore.txt"), "AutoOrientation=1\n" + holder);
    // The device is already forced, as that running copy would have left it.
    RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 0);

    Program program;
    ASSERT_TRUE(WaitUntilActivated(program.Pid()));
    // Every registry change the new copy journals must be the forcing write of 0; a write of 1
    // would mean it put the record back.
    for (const auto& change : Only(ChangesBy(program.Pid()), "registry"))
        EXPECT_EQ(change, "HKEY_CURRENT_USER\\ControlPanel\\MotionSensor\\AutoOrientation dword:00000000")
            << "only forced, never put back";
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_EQ(AutoOrientationNow(), 0u) << "left to the copy that still runs";
    const std::string record = ReadTextFile(device.File("restore.txt"));
    // The record must keep the holder's lines exactly once and gain no line with the new copy's
    // pid.
    EXPECT_EQ(Count(record, holder), 1u) << record;
    EXPECT_EQ(Count(record, "Pid=" + std::to_string(program.Pid()) + "\n"), 0u) << record;
    EXPECT_EQ(Count(record, "AutoOrientation=1\n"), 1u) << record;
}

TEST_F(ProgramDevice, AValueThatCannotBeWrittenBackAtTheEndKeepsTheRecordForTheNextStart)
{
    // The test makes this file read-only after the program has started and forced the device, so
    // only the write at the end fails.
    const std::string registry = device.File("registry.reg");
    {
        // The block ends this copy's Program object before the next start.
        Program program;
        ASSERT_TRUE(WaitUntilActivated(program.Pid()));
        ASSERT_EQ(chmod(registry.c_str(), 0444), 0); // refused by the program, also for the superuser
        EXPECT_EQ(program.Terminate(), 0);
    }
    // The forced value stays, because the user's value could not be written back.
    EXPECT_EQ(AutoOrientationNow(), 0u);
    EXPECT_TRUE(Exists(device.File("restore.txt"))) << "kept: the user's value is nowhere else";

    // With write access back, the next start can force the device and then, when it ends, put the
    // record back.
    ASSERT_EQ(chmod(registry.c_str(), 0644), 0);
    Program next;
    ASSERT_TRUE(WaitUntilActivated(next.Pid()));
    EXPECT_EQ(AutoOrientationNow(), 0u);
    EXPECT_EQ(next.Terminate(), 0);
    ExpectTheUsersDevice();
}

// ---- A window lock that cannot serve ----

struct OddFileCase : NamedCase {
    // Make creates the odd file at path; the second argument is a path in the outside folder that
    // some makers use as a link target.
    void (*make)(const std::string& path, const std::string& outside);
};

void MakeFolder(const std::string& path, const std::string&)
{
    ASSERT_TRUE(std::filesystem::create_directory(path));
}

void LinkToNowhere(const std::string& path, const std::string& outside)
{
    // The link points at the outside path, which this maker never creates.
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
}

void LinkToAFile(const std::string& path, const std::string& outside)
{
    // Unlike LinkToNowhere, the target exists and has text, so any write through the link would
    // show up there.
    WriteTextFile(outside, "the user's own\n");
    ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
}

void MakeNamedPipe(const std::string& path, const std::string&)
{
    // A reader that opened a named pipe with no writer would wait, so the program must not read
    // this like an ordinary lock file.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

class OddWindowLock : public ProgramDevice, public testing::WithParamInterface<OddFileCase> {};

TEST_P(OddWindowLock, StillLetsExactlyOneOfManyCopiesRun)
{
    // Ten copies started together compete for the odd window lock.
    constexpr int Copies = 10;
    const std::string lock = device.File("windows.lock");
    const std::string target = outside.File("target");
    GetParam().make(lock, target);
    // before is empty unless the maker wrote the target, and the check after the run relies on
    // that to tell whether the target should exist.
    const std::string before = ReadTextFile(target);

    // Copy i writes what it says to a file named after i, so each copy's lines can be checked
    // alone.
    const auto copies = StartAtOnce(Copies, [&](int i) { return outside.File(std::to_string(i)); });
    ASSERT_EQ(copies.size(), static_cast<size_t>(Copies));

    // One deadline for all the waits.
    const auto deadline = After(StartTimeoutMs);
    const HWND window = WaitUntilActive(deadline);
    ASSERT_NE(window, 0u);
    // The test takes the high 32 bits of the active window handle as the pid of the copy that owns
    // it.
    const int running = static_cast<int>(window >> 32);
    // Every other copy must end with status 0 before the shared deadline, having found the copy
    // that runs instead of running too.
    for (auto& copy : copies)
        if (copy->Pid() != running) {
            EXPECT_EQ(copy->Wait(deadline), 0) << "copy " << copy->Pid() << " runs as well";
        }
    // Only the copy with the window still runs, so only it is terminated.
    for (auto& copy : copies)
        if (copy->Pid() == running) {
            EXPECT_EQ(copy->Terminate(), 0);
        }

    ExpectTheUsersDevice();
    EXPECT_EQ(Exists(target), !before.empty()) << "nothing made outside the device folder";
    EXPECT_EQ(ReadTextFile(target), before);
    // Each copy must name the lock path, followed by a colon, exactly once.
    for (int i = 0; i < Copies; ++i)
        EXPECT_EQ(Count(Said(std::to_string(i)), lock + ":"), 1u) << "said once by each: " << Said(std::to_string(i));
}

INSTANTIATE_TEST_SUITE_P(ProgramDevice, OddWindowLock,
                         testing::Values(OddFileCase{{"AFolder"}, MakeFolder},
                                         OddFileCase{{"ALinkToNowhere"}, LinkToNowhere},
                                         OddFileCase{{"ALinkToAFile"}, LinkToAFile},
                                         OddFileCase{{"ANamedPipe"}, MakeNamedPipe}),
                         CaseName());

// ---- Links in the device folder ----

enum class Link {
    ToAFile,           // a symbolic link to a file outside the device folder
    ToNowhere,         // a symbolic link that leads nowhere
    SecondNameOfAFile, // a hard link to a file outside the device folder
};

struct LinkCase : NamedCase {
    const char* file; // the file of the device folder that is a link
    Link link;
};

class DeviceFileLink : public ProgramDevice, public testing::WithParamInterface<LinkCase> {};

TEST_P(DeviceFileLink, IsNeverFollowedOutOfTheDeviceFolder)
{
    // Each case makes one device file a link, either symbolic or hard, to a path in the outside
    // folder.
    const LinkCase& c = GetParam();
    const std::string link = device.File(c.file);
    const std::string target = outside.File("target");
    // A link that leads nowhere has no target, and the target must still not exist after the run.
    const bool targetExists = c.link != Link::ToNowhere;
    if (targetExists)
        WriteTextFile(target, "the user's own\n");
    // Clears any file already at that path, since symlink and link fail when the path exists.
    std::filesystem::remove(link);
    if (c.link == Link::ToAFile || c.link == Link::ToNowhere) {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    } else {
        // The leading colons reach the POSIX function, because the local string named link hides
        // it.
        ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
    }
    // A killed run that had the vibrator on: the start switches it off.
    if (std::string(c.file) != "restore.txt")
        WriteTextFile(device.File("restore.txt"), "AutoOrientation=1\nLed=1\nPid=2147483647\nStarted=1\n");

    Program program(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    ASSERT_TRUE(WaitUntilActivated(program.Pid()));
    EXPECT_EQ(AutoOrientationNow(), 0u);
    EXPECT_EQ(program.Terminate(), 0);

    ExpectTheUsersDevice();
    // The target must be neither made nor changed, which shows the program never wrote through the
    // link.
    EXPECT_EQ(Exists(target), targetExists) << "nothing made outside the device folder";
    if (targetExists) {
        EXPECT_EQ(ReadTextFile(target), "the user's own\n");
    }
    // The program names the linked file, followed by a colon, exactly once.
    EXPECT_EQ(Count(Said("said"), link + ":"), 1u) << "said once: " << Said("said");
}

INSTANTIATE_TEST_SUITE_P(ProgramDevice, DeviceFileLink,
                         testing::Values(LinkCase{{"RecordToAFile"}, "restore.txt", Link::ToAFile},
                                         LinkCase{{"RecordToNowhere"}, "restore.txt", Link::ToNowhere},
                                         LinkCase{{"RecordASecondName"}, "restore.txt", Link::SecondNameOfAFile},
                                         LinkCase{{"DisplayToAFile"}, "display.txt", Link::ToAFile},
                                         LinkCase{{"DisplayToNowhere"}, "display.txt", Link::ToNowhere},
                                         LinkCase{{"DisplayASecondName"}, "display.txt", Link::SecondNameOfAFile},
                                         LinkCase{{"LedsToAFile"}, "leds.txt", Link::ToAFile},
                                         LinkCase{{"LedsToNowhere"}, "leds.txt", Link::ToNowhere},
                                         LinkCase{{"LedsASecondName"}, "leds.txt", Link::SecondNameOfAFile},
                                         LinkCase{{"JournalToAFile"}, "journal.txt", Link::ToAFile},
                                         LinkCase{{"JournalToNowhere"}, "journal.txt", Link::ToNowhere},
                                         LinkCase{{"JournalASecondName"}, "journal.txt", Link::SecondNameOfAFile},
                                         LinkCase{{"DeviceLockToAFile"}, "device.lock", Link::ToAFile},
                                         LinkCase{{"DeviceLockToNowhere"}, "device.lock", Link::ToNowhere},
                                         LinkCase{{"WindowLockToAFile"}, "windows.lock", Link::ToAFile},
                                         LinkCase{{"WindowLockToNowhere"}, "windows.lock", Link::ToNowhere}),
                         CaseName());

// The copies find each other through sockets in the windows' folder: a link
// in its place gives way to a folder of the program's own, so that a second
// start still finds the first.
TEST_F(ProgramDevice, ALinkInPlaceOfTheWindowsFolderGivesWayToAFolder)
{
    // The windows folder is replaced by a link to a folder outside the device folder before any
    // copy starts.
    const std::string link = device.File("windows");
    const std::string elsewhere = outside.File("elsewhere");
    std::filesystem::create_directory(elsewhere);
    ASSERT_EQ(symlink(elsewhere.c_str(), link.c_str()), 0);

    Program first(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    ASSERT_TRUE(WaitUntilActivated(first.Pid()));
    Program second;
    // A second start that finds the first ends with status 0 before the timeout, without running a
    // second game.
    EXPECT_EQ(second.Wait(After(EndTimeoutMs)), 0) << "the second start found the first";
    EXPECT_EQ(first.Terminate(), 0);

    ExpectTheUsersDevice();
    // If the link had been followed, the sockets would have been made here.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "nothing made outside the device folder";
    // The program names the link exactly once, when it gives way to a real folder.
    EXPECT_EQ(Count(Said("said"), link + ":"), 1u) << "said once: " << Said("said");
}

// ---- A device folder that cannot serve ----

void MakeFolderOthersMayWrite(const std::string& path, const std::string&)
{
    ASSERT_TRUE(std::filesystem::create_directories(path));
    // A device folder that any user may write in is the case that must be refused.
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
}

void MakeFile(const std::string& path, const std::string&)
{
    // A plain file stands where the device folder should be, with its parent folders made first.
    ASSERT_TRUE(std::filesystem::create_directories(std::filesystem::path(path).parent_path()));
    WriteTextFile(path, "the user's own\n");
}

void MakeFileAbove(const std::string& path, const std::string&)
{
    // The parent of the device folder's path, home/config, is made a file, so the folder cannot be
    // created under it.
    WriteTextFile(std::filesystem::path(path).parent_path().string(), "the user's own\n");
}

class UnusableDeviceFolder : public ProgramDevice, public testing::WithParamInterface<OddFileCase> {};

// Every path under Folder, a file's with its text, in order.
std::string Tree(const std::filesystem::path& folder)
{
    // The iterator's order is not fixed, so the entries are sorted; regular files carry their
    // text, so a changed file shows up as a changed tree.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        entries.push_back(entry.path().string() +
                          (entry.is_regular_file() ? " " + ReadTextFile(entry.path().string()) : std::string()));
    std::sort(entries.begin(), entries.end());
    std::string tree;
    for (const auto& entry : entries)
        tree += entry + "\n";
    return tree;
}

TEST_P(UnusableDeviceFolder, IsOneLineAndTheGameRunsWithoutIt)
{
    // A separate home folder keeps the device folder's path and everything around it apart from
    // the fixture's folders.
    const TTempFolder home;
    const std::string folder = home.File("config") + "/device";
    GetParam().make(folder, "");
    const std::string before = Tree(home.Path());
    // The sound that the game writes shows that its window is up.
    const std::string sound = outside.File("sound.raw");
    std::optional<Program> program;
    {
        // The three settings stand only within this block, around the start of this one program.
        const SetForChildren deviceFolder("ZANDROVEL_DEVICE_DIR", folder);
        const SetForChildren driver("SDL_AUDIODRIVER", "disk");
        const SetForChildren output("SDL_DISKAUDIOFILE", sound);
        program.emplace(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    }
    // The error-code overload of file_size gives false while the sound file is missing, instead of
    // throwing.
    EXPECT_TRUE(WaitFor([&] {
        std::error_code missing;
        const auto size = std::filesystem::file_size(sound, missing);
        return !missing && size > 0;
    })) << Said("said");
    EXPECT_EQ(program->Terminate(), 0);

    const auto lines = ProgramLines(Said("said"));
    // However the folder fails, the program says one line, which starts with the folder's path.
    ASSERT_EQ(lines.size(), 1u) << "one problem, one line: " << Said("said");
    EXPECT_EQ(lines[0].rfind("zandrovel: " + folder + ": ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("device folder"), std::string::npos) << lines[0];
    // Comparing the whole tree shows that the program made, removed and changed nothing under
    // home.
    EXPECT_EQ(Tree(home.Path()), before) << "nothing made or changed there";
}

INSTANTIATE_TEST_SUITE_P(ProgramDevice, UnusableDeviceFolder,
                         testing::Values(OddFileCase{{"OthersMayWriteInIt"}, MakeFolderOthersMayWrite},
                                         OddFileCase{{"AFile"}, MakeFile}, OddFileCase{{"UnderAFile"}, MakeFileAbove}),
                         CaseName());

// ---- A device folder that goes while the game runs ----

// Made at the folder's path, taken away with what the program keeps there.
struct TakenFolderCase : NamedCase {
    // Take removes the folder or moves it to the outside path given as its second argument.
    void (*take)(const std::string& folder, const std::string& outside);
};

void RemoveFolder(const std::string& folder, const std::string&)
{
    // The game may make a file in it between the removal of its files and
    // that of the folder: remove until the folder went at once.
    std::error_code busy;
    // remove_all gives the all-ones value on error; up to 100 tries allow for files the game makes
    // between removing the contents and removing the folder.
    for (int attempt = 0; attempt < 100; ++attempt)
        if (std::filesystem::remove_all(folder, busy) != static_cast<std::uintmax_t>(-1))
            return;
    FAIL() << folder << " could not be removed: " << busy.message();
}

void MoveFolderAway(const std::string& folder, const std::string& outside)
{
    // rename moves the whole folder, with the program's files in it, to the outside path.
    ASSERT_EQ(rename(folder.c_str(), outside.c_str()), 0);
}

class TakenDeviceFolder : public ProgramDevice, public testing::WithParamInterface<TakenFolderCase> {};

// The vibrator pulses all the time, each one a change of the device's files.
TEST_P(TakenDeviceFolder, IsOneLineAndMadeAgainWithTheSocketSoThatASecondStartFindsTheFirst)
{
    const std::string loud = outside.File("loud.raw");
    {
        std::string samples;
        // The four-byte sample is repeated 2^20 times, giving four MiB of input.
        for (int i = 0; i < (1 << 20); ++i)
            samples += std::string("\x00\x70\x00\x90", 4);
        WriteTextFile(loud, samples);
    }
    std::optional<Program> first;
    {
        const SetForChildren driver("SDL_AUDIODRIVER", "disk");
        // The sound the game writes is thrown away; only the input matters for the pulses.
        const SetForChildren output("SDL_DISKAUDIOFILE", "/dev/null");
        const SetForChildren input("SDL_DISKAUDIOFILEIN", loud);
        first.emplace(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    }
    // True once any led1 change is journalled under the first copy's pid; the test uses it before
    // and after the folder is taken.
    const auto pulses = [&] { return !Only(ChangesBy(first->Pid()), "led1").empty(); };
    // The first pulse shows that the game runs and already changes the device's files.
    ASSERT_TRUE(WaitFor(pulses)) << Said("said");

    GetParam().take(device.Path(), outside.File("moved"));
    // The first copy's socket is named after its pid, inside the windows folder of the device
    // folder.
    const std::string socket = device.File("windows/" + std::to_string(first->Pid()) + ".sock");
    EXPECT_TRUE(WaitFor([&] { return Exists(socket); }, After(EndTimeoutMs))) << "the socket made again";
    // The journal was in the folder that was taken, so a pulse found here was journalled in the
    // folder made again.
    EXPECT_TRUE(WaitFor(pulses, After(EndTimeoutMs))) << "the pulses go on in the folder made again";
    Program second;
    // The second start can only find the first through the socket made again.
    EXPECT_EQ(second.Wait(After(EndTimeoutMs)), 0) << "the second start found the first";
    EXPECT_EQ(first->Terminate(After(EndTimeoutMs)), 0);

    const auto lines = ProgramLines(Said("said"));
    ASSERT_EQ(lines.size(), 1u) << "one problem, one line: " << Said("said");
    EXPECT_EQ(lines[0].rfind("zandrovel: " + device.Path() + ": ", 0), 0u) << lines[0];
    // The one line names the device folder and says it was removed or moved away.
    EXPECT_NE(lines[0].find("removed or moved away"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(ProgramDevice, TakenDeviceFolder,
                         testing::Values(TakenFolderCase{{"Removed"}, RemoveFolder},
                                         TakenFolderCase{{"MovedAway"}, MoveFolderAway}),
                         CaseName());

// ---- Files too large to be the device's ----

TEST_F(ProgramDevice, AHugeRecordHoldsUpNeitherTheStartNorTheEnd)
{
    const std::string record = device.File("restore.txt");
    // The sparse record is a gigabyte in size but takes no room on the disk.
    MakeHuge(record);
    Program program(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    ASSERT_TRUE(WaitUntilActivated(program.Pid()));
    // Auto-orientation 0 shows the huge file was not taken as a record: the device was forced and
    // recorded anew.
    EXPECT_EQ(AutoOrientationNow(), 0u) << "not a record: the device is forced and recorded anew";
    // The new record is smaller than DeviceFileLimit, so the huge file has been replaced.
    EXPECT_LT(std::filesystem::file_size(record), DeviceFileLimit) << "replaced by the new record";
    EXPECT_EQ(program.Terminate(After(EndTimeoutMs)), 0);
    ExpectTheUsersDevice();
    // What it says is what it does.
    const std::string said = Said("said");
    // The program names the record exactly once and says it replaced it, not that it left it.
    EXPECT_EQ(Count(said, record + ":"), 1u) << said;
    EXPECT_EQ(Count(said, "replaced by a file of its own"), 1u) << said;
    EXPECT_EQ(Count(said, "left as it is"), 0u) << said;
}

// A copy stopped while it held the device's lock holds up every other; a
// termination signal still ends them at once, the device left as it is.
TEST_F(ProgramDevice, ATerminationSignalEndsAWaitForTheDeviceLock)
{
    // The test holds the device lock itself through flock, standing in for a copy stopped while it
    // held it.
    const int held = open(device.File("device.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    Program program;
    // A separate descriptor for the window lock, so the test can see when the program holds it.
    const int lookup = open(device.File("windows.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lookup, 0);
    ASSERT_TRUE(WaitFor([&] {
        // flock locks taken through different open files conflict even within one process, so a
        // failed try means the program holds the window lock; a successful try is undone at once.
        if (flock(lookup, LOCK_EX | LOCK_NB) != 0)
            return true;
        flock(lookup, LOCK_UN);
        return false;
    })) << "it holds the window lock: it has begun its start";
    close(lookup);
    // Gives the program a moment past taking the window lock before it is asked to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The program must end with status 0 before the timeout, though the device lock is still held.
    EXPECT_EQ(program.Terminate(After(EndTimeoutMs)), 0);
    // Closing the descriptor releases the test's lock on the device.
    close(held);
    // The program never got the device lock, so it neither forced the device nor wrote a record.
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_FALSE(Exists(device.File("restore.txt")));
}

// ---- A registry that cannot be read ----

class UnreadableRegistry : public ProgramDevice, public testing::WithParamInterface<OddFileCase> {};

void LinkToZeros(const std::string& path, const std::string&)
{
    // Reading from /dev/zero never ends, so a reader that does not stop at a size limit would
    // never finish.
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
}

void MakeHugeFile(const std::string& path, const std::string&)
{
    MakeHuge(path);
}

// Written through, it would part from the file's other name.
void MakeASecondName(const std::string& path, const std::string& outside)
{
    // The outside file holds the user's value 1, and the hard link gives the registry file a
    // second name for it.
    WriteTextFile(outside, "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n\"AutoOrientation\"=dword:00000001\n");
    ASSERT_EQ(link(outside.c_str(), path.c_str()), 0);
}

TEST_P(UnreadableRegistry, LeavesTheWholeDeviceAsItIs)
{
    const std::string registry = device.File("registry.reg");
    const std::string target = outside.File("target");
    // Removes the registry file the fixture wrote, since symlink, link and mkfifo fail when the
    // path exists.
    std::filesystem::remove(registry);
    GetParam().make(registry, target);
    const std::string before = ReadTextFile(target);
    // The display file holds the user's rotation, which the program must leave alone.
    WriteTextFile(device.File("display.txt"), "DisplayOrientation=1\n");

    Program program(ZANDROVEL_PROGRAM, nullptr, outside.File("said"));
    ASSERT_TRUE(WaitUntilActivated(program.Pid()));
    EXPECT_EQ(program.Terminate(After(EndTimeoutMs)), 0);

    // The value 1 written to the display file is the one the check expects back as DMDO_90.
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_90) << "the user's rotation";
    EXPECT_FALSE(Exists(device.File("restore.txt")));
    const auto changes = ChangesBy(program.Pid());
    // Without a readable registry the program journals neither display nor registry changes, and
    // so leaves the whole device as it is.
    EXPECT_TRUE(Only(changes, "display").empty());
    EXPECT_TRUE(Only(changes, "registry").empty());
    // The program names the registry file exactly once, and the outside target is unchanged.
    EXPECT_EQ(Count(Said("said"), registry + ":"), 1u) << Said("said");
    EXPECT_EQ(ReadTextFile(target), before);
}

INSTANTIATE_TEST_SUITE_P(ProgramDevice, UnreadableRegistry,
                         testing::Values(OddFileCase{{"ANamedPipe"}, MakeNamedPipe},
                                         OddFileCase{{"ALinkToZeros"}, LinkToZeros},
                                         OddFileCase{{"AHugeFile"}, MakeHugeFile},
                                         OddFileCase{{"ASecondNameOfAFile"}, MakeASecondName}),
                         CaseName());

} // namespace
