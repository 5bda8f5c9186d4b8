/*
 * Checks the host emulation of a handheld device. Its state lives as files in a per-user device
 * folder named by ZANDROVEL_DEVICE_DIR: a lock file, key=number value files, display orientation,
 * notification LEDs, thread priority records, and a journal of changes. TestDeviceFolder gives
 * each test a fresh folder. The tests then drive the emulated API and check both the returned
 * state and the files left behind. Death tests and child processes cover behaviour across
 * processes, at program end, and when files are replaced, linked, made read-only or are not
 * regular files.
 */
#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/host/lock_wait.h"
#include "platform/host/termination_signals.h"
#include "platform/host/window_service.h"
#include "platform/wince/display.h"
#include "platform/wince/nled.h"
#include "platform/wince/thread_priority.h"
#include "platform/wince/tick_count.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/fresh_run.h"
#include "tests/support/lock_holder.h"
#include "tests/support/program_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The record is zeroed so that no stray field bit is set; only the orientation field is flagged.
// dmSize is the full record size, because a short one is refused with DISP_CHANGE_BADPARAM.
DEVMODEW OrientationMode(DWORD orientation)
{
    DEVMODEW mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    return mode;
}

TEST(DeviceFolder, IsMadeForTheUserOnlyAndAgainWhenItGoes)
{
    TestDeviceFolder device;
    const std::string nested = device.Path() + "/a/b";
    // The last argument 1 overwrites any value left over from another test.
    setenv("ZANDROVEL_DEVICE_DIR", nested.c_str(), 1);
    EXPECT_EQ(DeviceDir(), nested);
    struct stat info {};
    ASSERT_EQ(stat(nested.c_str(), &info), 0);
    // Missing parents are created too, and the folder gets owner-only permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::filesystem::remove_all(device.Path() + "/a");
    // Not looked at at every use, but soon.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Until the folder is made again, DeviceFile keeps giving the same path; the loop polls for up
    // to 3 seconds.
    while (!std::filesystem::is_directory(nested) && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(DeviceFile("leds.txt"), nested + "/leds.txt");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::is_directory(nested)) << "made again";
}

TEST(DeviceFolder, ThatOthersMayWriteIsNotUsed)
{
    TestDeviceFolder device;
    // With group write allowed, the folder is refused.
    ASSERT_EQ(chmod(device.Path().c_str(), 0770), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DeviceDir(), "");
    EXPECT_EQ(DeviceFile("registry.reg"), "");
    const std::string said = testing::internal::GetCapturedStderr();
    // find equal to rfind means the complaint appears at most once over both calls.
    EXPECT_EQ(said.find(device.Path() + ":"), said.rfind(device.Path() + ":")) << "said once: " << said;
    EXPECT_NE(said.find(device.Path() + ":"), std::string::npos) << said;
    ASSERT_EQ(chmod(device.Path().c_str(), 0700), 0);
    // The refusal is not remembered: restored permissions make the folder usable again.
    EXPECT_EQ(DeviceDir(), device.Path());
}

// A copy stopped while it held the device lock must not hold up a program
// that is being ended.
TEST(DeviceLockTest, IsGivenUpOnceTheProgramIsBeingEnded)
{
    TestDeviceFolder device;
    const int held = open(device.File("device.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    // The parent holds the flock on its own open file. The forked child opens the file separately,
    // so its attempt conflicts with this lock.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // SIGTERM is caught rather than fatal, so the child goes on as a program being ended. Both a
    // patient and an impatient take must then fail, and must return within EndingLimit.
    EXPECT_EXIT(
        {
            // A wait that never ends is killed, well after the limit.
            alarm(static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(EndingLimit).count()) + 5);
            CatchTerminationSignals();
            raise(SIGTERM);
            const auto start = std::chrono::steady_clock::now();
            const bool taken = DeviceLock(true).Taken();
            const bool soon = std::chrono::steady_clock::now() - start < EndingLimit;
            const bool takenAgain = DeviceLock(false).Taken();
            _exit(!taken && !takenAgain && soon ? 0 : 1); // no leak check in a forked child
        },
        testing::ExitedWithCode(0), "");
    // Closing the descriptor releases the flock, so the take in the parent succeeds.
    close(held);
    EXPECT_TRUE(DeviceLock(true).Taken());
}

// Before an end is asked for, a holder that does not let go is waited for as
// long as the patience says. Once a brief wait was given up, the next brief
// ones only try, until the lock is had again.
TEST(DeviceLockTest, APatientWaitGivesUpAStuckHolderAtItsPatience)
{
    using std::chrono::milliseconds;
    // Extra time allowed for the waiting thread to wake after its limit.
    constexpr milliseconds WakeMargin{1000};
    TestDeviceFolder device;
    ASSERT_TRUE(DeviceLock(true).Taken());
    const auto wait = [](DevicePatience patience) {
        const auto start = std::chrono::steady_clock::now();
        const bool taken = DeviceLock(true, patience).Taken();
        return std::make_pair(taken,
                              std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start));
    };
    auto holder = std::make_unique<TLockHolder>(device.File("device.lock"), TLockHolder::Kind::Exclusive);
    ASSERT_TRUE(holder->Held());
    // Each patience must wait at least its own limit and give up within one margin after it.
    for (const auto& [patience, limit] :
         {std::pair{DevicePatience::Start, StartDeviceWait}, std::pair{DevicePatience::Brief, BriefDeviceWait}}) {
        const auto [taken, waited] = wait(patience);
        EXPECT_FALSE(taken);
        EXPECT_GE(waited, limit);
        EXPECT_LT(waited, limit + WakeMargin);
    }
    // After a brief wait has given up, the next brief one only tries, so it returns before
    // BriefDeviceWait.
    EXPECT_LT(wait(DevicePatience::Brief).second, BriefDeviceWait) << "only tried";
    holder->LetGo();
    // Getting the lock clears that state, so the brief wait after a new holder waits its full time
    // again.
    EXPECT_TRUE(wait(DevicePatience::Brief).first);
    holder = std::make_unique<TLockHolder>(device.File("device.lock"), TLockHolder::Kind::Exclusive);
    EXPECT_GE(wait(DevicePatience::Brief).second, BriefDeviceWait) << "it waits again once it had the lock";
}

// A start holds the window lock while it takes the device lock: were they
// one file under two names, it would wait for itself.
TEST(DeviceLockTest, ASecondNameOfTheWindowLockHoldsUpNoStart)
{
    TestDeviceFolder device;
    WriteTextFile(device.File("windows.lock"), "");
    // A hard link makes device.lock a second name of windows.lock, the same file.
    ASSERT_EQ(link(device.File("windows.lock").c_str(), device.File("device.lock").c_str()), 0);
    // The child holds the window lock and then takes the device lock. The take must still succeed
    // (exit 0) and warn on stderr; otherwise the alarm ends a child that waits on itself.
    EXPECT_EXIT(
        {
            alarm(5); // a start that waits for itself is killed
            LockWindowLookup();
            _exit(DeviceLock(true).Taken() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "device.lock: not a lock file of its own");
}

struct ValuesCase {
    const char* name;
    const char* text;
    std::vector<std::pair<std::string, int64_t>> values;
};

TEST(DeviceValuesTest, AreTheLinesOfKeyAndWholeNumber)
{
    // Keys keep file order and repeats are kept. CRLF endings, a missing final newline and
    // negative numbers are accepted. A leading space, trailing text, an empty value, a plus sign,
    // a value past int64, and a line without a key are each dropped.
    const ValuesCase cases[] = {
        {"in order, a key more than once", "Pid=7\nStarted=9\nPid=8\n", {{"Pid", 7}, {"Started", 9}, {"Pid", 8}}},
        {"negative, CRLF, no last line end", "A=-1\r\nB=2", {{"A", -1}, {"B", 2}}},
        {"not a whole number", "A= 1\nB=1x\nC=\nD=+1\nE=99999999999999999999\n", {}},
        {"not a key", "=1\njust words\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDeviceFolder device;
        // Binary mode writes the "\r\n" bytes unchanged.
        std::ofstream(device.File("values.txt"), std::ios::binary) << c.text;
        const auto values = ReadDeviceValues(device.File("values.txt"));
        // A file whose lines all fail still reads as an empty list, not as a failure.
        ASSERT_TRUE(values);
        std::vector<std::pair<std::string, int64_t>> read;
        for (const auto& value : *values)
            read.emplace_back(value.Key, value.Number);
        EXPECT_EQ(read, c.values);
    }
}

TEST(DeviceValuesTest, AFileLargerThanADeviceFileIsNotRead)
{
    TestDeviceFolder device;
    const std::string path = device.File("values.txt");
    // The file is DeviceFileLimit newlines plus "A=1\n", so it is over the limit, and it is
    // refused whole even though a valid line is present.
    std::ofstream(path, std::ios::binary) << std::string(DeviceFileLimit, '\n') << "A=1\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadDeviceValues(path));
    EXPECT_FALSE(ReadDeviceValues(path));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(path + ": larger than"), std::string::npos) << said;
    // The second refusal of the same path prints nothing more.
    EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
}

TEST(Display, RecordLaysOutAsTheHandheldExpects)
{
    DEVMODEW mode = OrientationMode(DMDO_180);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&mode);
    // Values are assembled from little-endian bytes at fixed offsets, so a host that lays out or
    // sizes DEVMODEW differently from the handheld fails here.
    EXPECT_EQ(bytes[68] | bytes[69] << 8, 192);
    EXPECT_EQ(bytes[72] | bytes[73] << 8 | bytes[74] << 16 | bytes[75] << 24, 0x00800000);
    EXPECT_EQ(bytes[188], 2);
}

TEST(Display, TakesTheOrientationAtOnce)
{
    TestDeviceFolder device;
    // A fresh folder with no display file reports the default orientation.
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
    for (const DWORD orientation : {DMDO_90, DMDO_180, DMDO_270, DMDO_0}) {
        DEVMODEW mode = OrientationMode(orientation);
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(EmulatedDisplayOrientation(), orientation);
    }
}

// The journal holds changes only: a fresh display is at 0, and an activation
// of the game sets the orientation that it mostly has already.
TEST(Display, JournalsOnlyAChangeOfOrientation)
{
    TestDeviceFolder device;
    // Only the two changes are journalled: the first 0 matches the fresh state, and the repeats
    // change nothing. The journal records each orientation by the numeric value of its DMDO
    // constant.
    for (const DWORD orientation : {DMDO_0, DMDO_90, DMDO_90, DMDO_0, DMDO_0}) {
        DEVMODEW mode = OrientationMode(orientation);
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    }
    std::vector<std::string> journal;
    for (const auto& entry : ReadDeviceJournal())
        journal.push_back(entry.Subject + " " + entry.Value);
    EXPECT_EQ(journal, (std::vector<std::string>{"display 1", "display 0"}));
}

TEST(Display, RefusesWhatItCannotShowAndKeepsItsOrientation)
{
    TestDeviceFolder device;
    DEVMODEW good = OrientationMode(DMDO_90);
    ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &good, 0, 0, nullptr), DISP_CHANGE_SUCCESSFUL);

    struct Case {
        const char* name;
        DEVMODEW mode;
        DWORD flags;
        LONG result;
    };
    DEVMODEW minusOne = OrientationMode(static_cast<DWORD>(-1));
    DEVMODEW degrees = OrientationMode(90);
    DEVMODEW shortRecord = OrientationMode(DMDO_180);
    shortRecord.dmSize = 124;
    DEVMODEW otherField = OrientationMode(DMDO_180);
    otherField.dmFields |= 0x1;
    const Case cases[] = {
        {"orientation -1", minusOne, 0, DISP_CHANGE_BADMODE},
        {"degrees", degrees, 0, DISP_CHANGE_BADMODE},
        {"short record", shortRecord, 0, DISP_CHANGE_BADPARAM},
        {"other field", otherField, 0, DISP_CHANGE_BADMODE},
        {"flags", OrientationMode(DMDO_180), 2, DISP_CHANGE_BADFLAGS},
    };
    // After each refusal the orientation is still the 90 set above.
    for (auto c : cases) {
        EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &c.mode, 0, c.flags, nullptr), c.result) << c.name;
        EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_90) << c.name;
    }
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, nullptr, 0, 0, nullptr), DISP_CHANGE_BADPARAM);
    // An unparsable value is read as the default, not as an error.
    std::ofstream(device.File("display.txt")) << "DisplayOrientation=banana\n";
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
}

TEST(ThreadPriority, IsRecordedPerThread)
{
    TestDeviceFolder device;
    // A thread with no recorded priority reads as normal.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
    int other = -1;
    // Priority is kept per thread, so a new thread still sees normal.
    std::thread([&] { other = GetThreadPriority(GetCurrentThread()); }).join();
    EXPECT_EQ(other, THREAD_PRIORITY_NORMAL);

    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // An out-of-range level and a handle other than the current thread are refused, and the
    // recorded level is unchanged.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 8));
    EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(1), THREAD_PRIORITY_IDLE));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);

    std::vector<std::string> journal;
    for (const auto& entry : ReadDeviceJournal())
        if (entry.Subject == "priority")
            journal.push_back(entry.Value);
    // Only the two accepted changes appear, by number.
    EXPECT_EQ(journal, (std::vector<std::string>{"7", "2"}));
}

// An inactive window's idle level would leave the end a sliver of a busy
// machine: once the program is asked to end, its thread is back at the host
// priority it started with and stays there, while the level stays recorded.
TEST(ThreadPriority, TheEndRunsAtTheStartingHostPriority)
{
    TestDeviceFolder device;
    const TFreshRunDeathTests fresh;
    EXPECT_EXIT(
        {
            const auto nice = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
            const int start = nice();
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
            if (nice() <= start)
                _exit(geteuid() == 0 ? 2 : 0); // only the superuser may surely come back
            NoteTerminationRequest();
            KeepStartingPriorityForTheEnd();
            const int ending = nice();
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); // the window goes inactive in the end
            const bool kept = nice() == start && GetThreadPriority(GetCurrentThread()) == THREAD_PRIORITY_IDLE;
            _exit(ending == start && kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DeviceJournal, StartsAfreshPastItsBoundAndKeepsTheOlderLines)
{
    TestDeviceFolder device;
    const std::string journal = device.File("journal.txt");
    std::string older;
    // The journal is filled just past DeviceJournalLimit, so the next entry starts a new journal.
    while (older.size() <= static_cast<size_t>(DeviceJournalLimit))
        older += "1 1 older 0\n";
    WriteTextFile(journal, older);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE));
    const auto entries = ReadDeviceJournal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Subject, "priority");
    // The old lines are moved whole to journal.txt.old, and the new journal holds only the latest
    // entry.
    EXPECT_EQ(ReadTextFile(journal + ".old"), older);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(NotificationLeds, FreshDeviceHasTwo)
{
    TestDeviceFolder device;
    // The struct starts with a sentinel, so the check shows that the count was written.
    NLED_COUNT_INFO count{0xDEAD};
    ASSERT_TRUE(NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count));
    EXPECT_EQ(count.cLeds, 2u);
    // An unknown info id and a null buffer are refused.
    EXPECT_FALSE(NLedGetDeviceInfo(1, &count));
    EXPECT_FALSE(NLedGetDeviceInfo(NLED_COUNT_INFO_ID, nullptr));
}

TEST(NotificationLeds, EachChangeIsRecordedWithItsTime)
{
    TestDeviceFolder device;
    SetEmulatedLedCount(3);
    // The tick count is held at 1000 until it is advanced by hand, so change times are exact.
    UseManualClock(true, 1000);
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = 2;
    settings.OffOnBlink = 1;
    EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    EXPECT_EQ(EmulatedLedState(2), 1);
    EXPECT_EQ(EmulatedLedState(1), 0);
    AdvanceManualClock(5);
    settings.OffOnBlink = 0;
    EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    // Setting the same state again succeeds but adds no change, so there are two changes, at 1000
    // and 1005.
    EXPECT_TRUE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings)) << "no change: not journalled";
    UseManualClock(false);

    const auto changes = EmulatedLedChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].Led, 2u);
    EXPECT_EQ(changes[0].State, 1);
    EXPECT_EQ(changes[0].Ticks, 1000u);
    EXPECT_EQ(changes[1].State, 0);
    EXPECT_EQ(changes[1].Ticks, 1005u);
}

TEST(NotificationLeds, RefusesLedsAndStatesTheDeviceLacks)
{
    TestDeviceFolder device;
    struct Case {
        UINT id;
        UINT led;
        INT state;
    };
    // With a fresh count of 2, LED 2 and the largest index are out of range. States 3 and -1 fall
    // outside off, on and blink, and id 1 is not the settings id.
    const Case cases[] = {{NLED_SETTINGS_INFO_ID, 2, 1},
                          {NLED_SETTINGS_INFO_ID, 0xFFFFFFFF, 1},
                          {NLED_SETTINGS_INFO_ID, 0, 3},
                          {NLED_SETTINGS_INFO_ID, 0, -1},
                          {1, 0, 1}};
    for (const auto& c : cases) {
        NLED_SETTINGS_INFO settings{};
        settings.LedNum = c.led;
        settings.OffOnBlink = c.state;
        EXPECT_FALSE(NLedSetDevice(c.id, &settings)) << c.id << " " << c.led << " " << c.state;
    }
    EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, nullptr));
    // No refused call left any change behind.
    EXPECT_TRUE(EmulatedLedChanges().empty());

    SetEmulatedLedCount(0);
    NLED_COUNT_INFO count{7};
    NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count);
    EXPECT_EQ(count.cLeds, 0u);
    // A count that is not a number falls back to a fresh device's 2 LEDs, and an LED value of 9
    // reads as off.
    std::ofstream(device.File("leds.txt")) << "Count=lots\nLed0=9\n";
    EXPECT_EQ(EmulatedLedCount(), 2u) << "an unreadable count is a fresh device's";
    EXPECT_EQ(EmulatedLedState(0), 0);
}

void SwitchLed(UINT led, INT state, BOOL expected)
{
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = led;
    settings.OffOnBlink = state;
    EXPECT_EQ(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings), expected) << "LED " << led << " to " << state;
}

// A change is written where the file stands only while it is the device's
// own: not into a second name that leads elsewhere, nor a file made
// read-only, nor the file an editor or another tool has since replaced.
TEST(NotificationLeds, AChangeGoesIntoNoFileButTheirOwn)
{
    struct Case {
        const char* name;
        void (*arrange)(const std::string& leds, const std::string& outside);
        BOOL switched;
    };
    const Case cases[] = {
        {"a second name outside the folder",
         [](const std::string& leds, const std::string& outside) { ASSERT_EQ(link(leds.c_str(), outside.c_str()), 0); },
         TRUE},
        {"made read-only", [](const std::string& leds, const std::string&) { ASSERT_EQ(chmod(leds.c_str(), 0400), 0); },
         FALSE},
        {"replaced under its name",
         [](const std::string& leds, const std::string&) {
             struct stat kept {};
             ASSERT_EQ(stat(leds.c_str(), &kept), 0);
             const std::string replacement = leds + ".new";
             WriteTextFile(replacement, ReadTextFile(leds));
             ASSERT_EQ(chmod(replacement.c_str(), kept.st_mode & 07777), 0);
             ASSERT_EQ(rename(replacement.c_str(), leds.c_str()), 0);
         },
         TRUE},
    };
    const std::string on = "Count=2\nLed0=0\nLed1=1\n";
    const std::string off = "Count=2\nLed0=0\nLed1=0\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDeviceFolder device;
        const TTempFolder elsewhere;
        const std::string leds = device.File("leds.txt");
        const std::string outside = elsewhere.File("leds.txt");
        SetEmulatedLedCount(2);
        // Switching before arranging makes the case act on a file already in use.
        SwitchLed(1, 1, TRUE); // the file is kept open from here on
        c.arrange(leds, outside);
        testing::internal::CaptureStderr();
        SwitchLed(1, 0, c.switched);
        // The captured warnings are discarded; only the outcome counts here.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(EmulatedLedState(1), c.switched ? 0 : 1);
        // In the linked case the name in the folder gets the new content, while the outside name
        // below keeps the old: the change does not write through the shared file. When read-only,
        // the refusal leaves both the file and the state on.
        EXPECT_EQ(ReadDeviceFile(leds).value_or(""), c.switched ? off : on) << "the file under the device's name";
        if (std::filesystem::exists(outside)) {
            EXPECT_EQ(ReadDeviceFile(outside).value_or(""), on) << "left as it was";
        }
    }
}

// Two copies switching LEDs of their own at the same time lose none of each
// other's changes: not in the file, nor in the journal.
TEST(NotificationLeds, TwoProcessesSwitchingTheirOwnLedsLoseNoChange)
{
    constexpr int Switches = 500;
    // On, blink, on, ...: every switch is a change.
    const auto stateAt = [](int change) { return change % 2 == 0 ? 1 : 2; };
    TestDeviceFolder device;
    SetEmulatedLedCount(2);
    int gate[2] = {-1, -1};
    ASSERT_EQ(pipe2(gate, O_CLOEXEC), 0);
    std::vector<std::unique_ptr<TChildProcess>> copies;
    for (const UINT led : {0u, 1u})
        copies.push_back(std::make_unique<TChildProcess>([&, led] {
            char byte = 0;
            // Closing its copy of the write end leaves only the parent's open. The read then
            // blocks until the parent closes it, and an end of file (0) starts the loop.
            if (close(gate[1]) != 0 || read(gate[0], &byte, 1) != 0)
                return 126;
            int lost = 0; // of its own changes, found undone by the other copy
            for (int change = 0; change < Switches; ++change) {
                lost += EmulatedLedState(led) != (change == 0 ? 0 : stateAt(change - 1)) ? 1 : 0;
                NLED_SETTINGS_INFO settings{};
                settings.LedNum = led;
                settings.OffOnBlink = stateAt(change);
                if (!NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings))
                    return 125;
            }
            // Capped so the count fits in an exit status. 125 and 126 stay free for a refused
            // switch and a failed gate.
            return std::min(lost, 100);
        }));
    close(gate[0]);
    // Once both write ends are closed, both children see end of file at the same moment.
    close(gate[1]); // both start at once
    std::vector<std::string> switched;
    for (int change = 0; change < Switches; ++change)
        switched.push_back(std::to_string(stateAt(change)));
    for (const UINT led : {0u, 1u}) {
        SCOPED_TRACE(led);
        EXPECT_EQ(copies[led]->Wait(StartTimeoutMs), 0) << "changes lost, or a switch refused (125)";
        EXPECT_EQ(EmulatedLedState(led), stateAt(Switches - 1));
        // The journal must hold, for this child's pid and LED, all 500 states in order.
        EXPECT_EQ(Only(ChangesBy(copies[led]->Pid()), "led" + std::to_string(led)), switched);
    }
}

TEST(NotificationLeds, AReaderFindsAWholeStateWhileTheyChange)
{
    TestDeviceFolder device;
    SetEmulatedLedCount(2);
    std::atomic<bool> done{false};
    std::thread switching([&] {
        for (int change = 0; change < 400; ++change)
            SwitchLed(1, change % 2, TRUE);
        done = true;
    });
    int reads = 0;
    // Reading goes on until the switcher ends, and happens at least once. Each read must be one of
    // the two whole contents, never a partly written file.
    while (!done || reads == 0) {
        std::ifstream file(device.File("leds.txt"), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ++reads;
        if (text != "Count=2\nLed0=0\nLed1=0\n" && text != "Count=2\nLed0=0\nLed1=1\n") {
            ADD_FAILURE() << "read " << reads << ": " << text;
            break;
        }
    }
    switching.join();
}

TEST(DeviceFiles, ThatAreNotRegularFilesAreReadAsMissingAndKept)
{
    TestDeviceFolder device;
    for (const char* name : {"display.txt", "leds.txt", "journal.txt"})
        ASSERT_EQ(mkfifo(device.File(name).c_str(), 0600), 0) << name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
    DEVMODEW mode = OrientationMode(DMDO_90);
    // Reads treat a non-regular file as missing and fall back to defaults, and writes to it fail.
    // The journal is skipped without blocking on the FIFO, so the priority change still succeeds.
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr), DISP_CHANGE_FAILED);
    EXPECT_EQ(EmulatedLedCount(), 2u);
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = 1;
    settings.OffOnBlink = 1;
    EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE)) << "journalling does not block";
    EXPECT_TRUE(ReadDeviceJournal().empty());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    const std::string said = testing::internal::GetCapturedStderr();
    // The FIFOs are left in place, and each complaint is printed once.
    for (const char* name : {"display.txt", "leds.txt"}) {
        struct stat info {};
        ASSERT_EQ(lstat(device.File(name).c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
        const std::string path = device.File(name);
        EXPECT_NE(said.find(path + ": not a regular file"), std::string::npos) << said;
        EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
    }
}

} // namespace
