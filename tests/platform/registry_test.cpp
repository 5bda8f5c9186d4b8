/*
 * Tests a registry kept as the text file registry.reg in a per-test device folder, reached through
 * TRegistry objects (an access mask, a root key, an opened key) and through free functions that
 * take root, key path and value name. A missing file reads as a fresh device's values, and the
 * first change writes the file. The tests check round trips, the exact text left after a change,
 * the journal of changes, refused input, concurrent writers in forked children, and files that
 * must never be replaced. Cases that need a failing system call run in a child under a seccomp
 * filter, and they skip when the kernel takes no filter.
 */
#include "platform/host/device_state.h"
#include "platform/lcl/registry.h"
#include "platform/wince/registry_store.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/error_lines.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A key under HKEY_CURRENT_USER; a backslash separates the parts of the path.
constexpr const char* MotionSensor = "ControlPanel\\MotionSensor";
// A key under HKEY_LOCAL_MACHINE.
constexpr const char* Rotation = "System\\GDI\\Rotation";

// Gives each test a device folder of its own, so registry.reg starts missing unless a test writes
// it.
class RegistryTest : public testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before the next call reads it.
    void WriteRegistryFile(const std::string& text) { std::ofstream(device.File("registry.reg")) << text; }
    // "<missing>" keeps an absent file apart from an empty one in comparisons and failure
    // messages.
    std::string RegistryFileText() { return ReadDeviceFile(device.File("registry.reg")).value_or("<missing>"); }
    TestDeviceFolder device;
};

TEST_F(RegistryTest, FreshDeviceHoldsTheMotionSensorAndRotationValues)
{
    EXPECT_TRUE(RegistryReadable()) << "a missing file is a fresh device's";
    TRegistry user(KEY_READ);
    user.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(user.OpenKey(MotionSensor, false));
    EXPECT_EQ(user.ReadInteger("AutoOrientation"), 1);

    TRegistry machine(KEY_READ);
    machine.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(machine.OpenKey(Rotation, false));
    EXPECT_EQ(machine.ReadInteger("Angle"), 0);
    // AutoOrientation is held only under the user's MotionSensor key, not beside Angle.
    EXPECT_FALSE(machine.ValueExists("AutoOrientation"));
}

TEST_F(RegistryTest, OpenWithoutCreatingLeavesAMissingKeyMissing)
{
    // No SetRootKey call: the OpenKey calls below depend on HKEY_CURRENT_USER being the default
    // root, which the RegistryKeyExists checks confirm.
    TRegistry registry(KEY_ALL_ACCESS);
    EXPECT_FALSE(registry.OpenKey("ControlPanel\\NoSuchKey", false));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "ControlPanel\\NoSuchKey"));
    // ControlPanel opens without being created only because MotionSensor lies below it, and it
    // holds no values of its own.
    EXPECT_TRUE(registry.OpenKey("ControlPanel", false)) << "a parent of an existing key exists";
    EXPECT_FALSE(registry.ValueExists("AutoOrientation"));

    // A leading backslash names the same path as one without it, as the check on the next line
    // shows.
    EXPECT_TRUE(registry.OpenKey("\\ControlPanel\\Made", true));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "ControlPanel\\Made"));
}

TEST_F(RegistryTest, IntegersRoundTripThroughTheTextFile)
{
    TRegistry registry(KEY_ALL_ACCESS);
    ASSERT_TRUE(registry.OpenKey(MotionSensor, false));
    // The values cover zero, both signs, both 32-bit extremes and a value using most hex digits;
    // each is written under a lower-case name and read back under a mixed-case one.
    for (const int32_t value : {0, 1, -1, INT32_MIN, INT32_MAX, 0x1234abcd}) {
        registry.WriteInteger("autoorientation", value);
        EXPECT_EQ(registry.ReadInteger("AutoOrientation"), value) << "names match without case";
    }
    registry.WriteInteger("AutoOrientation", 30);
    // 30 is 0x1e, so the line must read dword:0000001e, with eight lower-case hex digits padded
    // with zeros.
    EXPECT_NE(RegistryFileText().find("\"AutoOrientation\"=dword:0000001e"), std::string::npos) << RegistryFileText();
}

// The program writes AutoOrientation at every activation, mostly the value
// it already has: the file, and whatever the user's tools watch, stays put.
TEST_F(RegistryTest, AWriteThatChangesNothingLeavesTheFileAlone)
{
    TRegistry registry(KEY_ALL_ACCESS);
    ASSERT_TRUE(registry.OpenKey(MotionSensor, false));
    // The fresh value is 1, so this write changes it to 0 and the next write finds 0 already
    // there.
    registry.WriteInteger("AutoOrientation", 0);
    struct stat before {};
    ASSERT_EQ(stat(device.File("registry.reg").c_str(), &before), 0);
    registry.WriteInteger("AutoOrientation", 0);
    struct stat after {};
    ASSERT_EQ(stat(device.File("registry.reg").c_str(), &after), 0);
    // A change puts a new file in place of the old, so an unchanged inode shows that the second
    // write wrote nothing.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(registry.ReadInteger("AutoOrientation"), 0);
}

// The journal holds every change of the registry and nothing else: a write
// that is refused or finds the value already there is no change.
struct JournalCase : NamedCase {
    // The text to the right of the '=' in the value's line.
    const char* autoOrientation; // as the file spells it
    // A mode of 0444 makes the file read-only, so any write that has to change the file is
    // refused.
    mode_t mode;
    std::optional<uint32_t> value; // nothing: deleted
    // What the write or delete is expected to return.
    bool done;
    // The journal entries expected, each written as subject, a space and value.
    std::vector<std::string> lines;
};

class RegistryJournal : public RegistryTest, public testing::WithParamInterface<JournalCase> {};

TEST_P(RegistryJournal, HoldsOnlyAChange)
{
    const JournalCase& c = GetParam();
    // The file holds only this one value, so any journal entry comes from this call.
    WriteRegistryFile(std::string("[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n\"AutoOrientation\"=") +
                      c.autoOrientation + "\n");
    ASSERT_EQ(chmod(device.File("registry.reg").c_str(), c.mode), 0);
    const std::string before = RegistryFileText();
    // Refused writes report on stderr; the output is captured and dropped so it does not clutter
    // the test log.
    testing::internal::CaptureStderr();
    const bool done = c.value ? RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", *c.value)
                              : RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(done, c.done);
    std::vector<std::string> lines;
    for (const auto& entry : ReadDeviceJournal())
        lines.push_back(entry.Subject + " " + entry.Value);
    EXPECT_EQ(lines, c.lines);
    // With no journal entry the file must be untouched, so "dword:1" is not rewritten in its
    // padded form.
    if (c.lines.empty()) {
        EXPECT_EQ(RegistryFileText(), before) << "byte for byte";
    }
}

// The subject of this value's journal line plus a space; each case appends the value it expects.
const std::string AutoOrientationLine = "registry HKEY_CURRENT_USER\\ControlPanel\\MotionSensor\\AutoOrientation ";

// A read-only file still accepts a write of the value it already holds, since nothing has to be
// written; a string "1" replaced by the integer 1 is a change of type and is journalled; a delete
// is journalled as "deleted".
INSTANTIATE_TEST_SUITE_P(
    RegistryTest, RegistryJournal,
    testing::Values(
        JournalCase{{"AnotherValue"}, "dword:00000001", 0600, 0u, true, {AutoOrientationLine + "dword:00000000"}},
        JournalCase{{"TheSameValue"}, "dword:00000001", 0600, 1u, true, {}},
        JournalCase{{"TheSameValueSpelledOtherwise"}, "dword:1", 0600, 1u, true, {}},
        JournalCase{{"TheSameValueInAReadOnlyFile"}, "dword:00000001", 0444, 1u, true, {}},
        JournalCase{{"ARefusedWrite"}, "dword:00000001", 0444, 0u, false, {}},
        JournalCase{{"AValueOfAnotherType"}, "\"1\"", 0600, 1u, true, {AutoOrientationLine + "dword:00000001"}},
        JournalCase{{"ADeletedValue"}, "dword:00000001", 0600, std::nullopt, true, {AutoOrientationLine + "deleted"}},
        JournalCase{{"ARefusedDelete"}, "dword:00000001", 0444, std::nullopt, false, {}}),
    CaseName());

TEST_F(RegistryTest, AValueOfAnotherTypeFailsTheIntegerRead)
{
    // Reading a string value as an integer throws instead of converting it, and so does reading a
    // missing value.
    ASSERT_TRUE(RegistryWriteString(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", "on"));
    TRegistry registry(KEY_ALL_ACCESS);
    ASSERT_TRUE(registry.OpenKey(MotionSensor, false));
    EXPECT_TRUE(registry.ValueExists("AutoOrientation"));
    EXPECT_EQ(registry.GetDataType("AutoOrientation"), rdString);
    EXPECT_THROW(registry.ReadInteger("AutoOrientation"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger("Missing"), ERegistryException);
}

TEST_F(RegistryTest, ReadAccessRefusesWrites)
{
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey(Rotation, false));
    // Under KEY_READ a write throws, while OpenKey with create returns false instead of throwing;
    // a TRegistry with no opened key also throws on write, and Angle keeps its 0.
    EXPECT_THROW(registry.WriteInteger("Angle", 2), ERegistryException);
    EXPECT_FALSE(registry.OpenKey("System\\GDI\\Other", true)) << "KEY_READ may not create";
    TRegistry closed(KEY_ALL_ACCESS);
    EXPECT_THROW(closed.WriteInteger("Angle", 2), ERegistryException);
    EXPECT_EQ(RegistryReadValue(HKEY_LOCAL_MACHINE, Rotation, "Angle").Integer, 0u);
}

TEST_F(RegistryTest, HandEditedFileKeepsWhatItCannotRead)
{
    // Header names match without regard to case, and an unpadded dword:7 reads as 7; qword is an
    // unknown type, hex is binary, and dword:xyz fails when read as an integer.
    WriteRegistryFile("; my notes\n"
                      "[hkey_current_user\\controlpanel\\motionsensor]\n"
                      "\"AutoOrientation\"=dword:7\n"
                      "this line is garbage\n"
                      "\"Odd\"=qword:12\n"
                      "\"Bytes\"=hex:01,02\n"
                      "\"Broken\"=dword:xyz\n");
    TRegistry registry(KEY_ALL_ACCESS);
    ASSERT_TRUE(registry.OpenKey(MotionSensor, false));
    EXPECT_EQ(registry.ReadInteger("AutoOrientation"), 7);
    EXPECT_EQ(registry.GetDataType("Bytes"), rdBinary);
    EXPECT_EQ(registry.GetDataType("Odd"), rdUnknown);
    EXPECT_THROW(registry.ReadInteger("Broken"), ERegistryException);

    // Rewriting the file keeps every line it could not read exactly as written; only the changed
    // value's line takes the padded form.
    registry.WriteInteger("AutoOrientation", 0);
    const std::string text = RegistryFileText();
    for (const char* kept : {"; my notes", "this line is garbage", "\"Odd\"=qword:12", "\"Bytes\"=hex:01,02",
                             "\"Broken\"=dword:xyz", "\"AutoOrientation\"=dword:00000000"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
    // Once the file exists its own keys are the whole registry: the fresh device's Rotation key is
    // not added.
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, Rotation)) << "an edited file has only its own keys";
}

TEST_F(RegistryTest, MalformedPathsAndRootsAreRefused)
{
    // A doubled separator (an empty part), a ']' and a newline inside a path are all refused, and
    // no key is created.
    const char* paths[] = {"A\\\\B", "A]B", "A\nB"};
    for (const char* path : paths) {
        EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, path, "V", 1)) << path;
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, path)) << path;
    }
    // 0x12345 is not one of the root keys; a newline in a value name and a value at the root
    // itself (an empty path) are refused too.
    EXPECT_FALSE(RegistryWriteInteger(0x12345, "Key", "V", 1));
    EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, "Key", "Bad\nName", 1));
    EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, "", "AtRoot", 1));
    // The first delete finds the fresh device's value; the second finds nothing and returns false.
    EXPECT_TRUE(RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation"));
    EXPECT_FALSE(RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation"));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoValue)
{
    // Four children write 25 values each, 100 names in all, each with its own number: W2V7 holds
    // 207.
    constexpr int Writers = 4;
    constexpr int Values = 25;
    pid_t children[Writers];
    for (int w = 0; w < Writers; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            for (int v = 0; v < Values; ++v)
                RegistryWriteInteger(HKEY_CURRENT_USER, "Race", "W" + std::to_string(w) + "V" + std::to_string(v),
                                     static_cast<uint32_t>(w * 100 + v));
            // _exit ends the forked copy without running the test framework's exit handlers or
            // static destructors a second time.
            _exit(0);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // A write lost to another writer's rewrite would show here as a missing value or one of
    // another type.
    for (int w = 0; w < Writers; ++w)
        for (int v = 0; v < Values; ++v) {
            const auto value =
                RegistryReadValue(HKEY_CURRENT_USER, "Race", "W" + std::to_string(w) + "V" + std::to_string(v));
            ASSERT_EQ(value.Type, RegistryType::Integer) << w << "/" << v;
            EXPECT_EQ(value.Integer, static_cast<uint32_t>(w * 100 + v));
        }
    // The fresh device's value survives even though the file was first written by concurrent
    // writers.
    EXPECT_EQ(RegistryReadValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation").Integer, 1u);
}

} // namespace

namespace {

// What registry.reg holds after a change, by the state the user left it in.
TEST_F(RegistryTest, AChangeKeepsTheFilesLineEndsBlankAndCommentLines)
{
    // A byte-order mark, CRLF line ends, blank lines and comments, with no line end after the last
    // line.
    const std::string before = "\xEF\xBB\xBF; my notes\r\n\r\n"
                               "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\r\n"
                               "\"AutoOrientation\"=dword:00000001\r\n"
                               "; about the next one\r\n"
                               "\"Other\"=\"x\"\r\n\r\n\r\n"
                               "[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\r\n"
                               "\"Angle\"=dword:00000000";
    WriteRegistryFile(before);
    // A new value goes after the last value of its key, a new key goes at the end after a blank
    // line, and the missing final line end is added. The comment above a deleted value stays.
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", 0));
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "Added", 2));
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, "New\\Key", "V", 3));
    ASSERT_TRUE(RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensor, "Other"));
    EXPECT_EQ(RegistryFileText(), "\xEF\xBB\xBF; my notes\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\r\n"
                                  "\"AutoOrientation\"=dword:00000000\r\n"
                                  "; about the next one\r\n"
                                  "\"Added\"=dword:00000002\r\n\r\n\r\n"
                                  "[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\r\n"
                                  "\"Angle\"=dword:00000000\r\n"
                                  "\r\n"
                                  "[HKEY_CURRENT_USER\\New\\Key]\r\n"
                                  "\"V\"=dword:00000003\r\n");
    // The byte-order mark is skipped before the first header is read; if it were not, the first
    // key would not be found.
    EXPECT_EQ(RegistryReadValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation").Integer, 0u)
        << "the byte-order mark does not hide the first key";
}

// A change that is not known to be on the disk before it takes the file's
// place could leave an empty registry after a crash: the old file stays.
TEST_F(RegistryTest, AChangeWhoseSyncFailsKeepsTheOldFile)
{
    // An exit code that the write's results, 0 and 1, cannot give.
    constexpr int NoFilter = 2;
    const std::string old = "[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\n\"Angle\"=dword:00000000\n";
    WriteRegistryFile(old);
    const ChildResult run = RunInChild(
        [&] {
            // Makes fsync fail with EIO in this child only; it returns false when no filter could
            // be set.
            if (!FailSystemCall(SYS_fsync, EIO))
                return NoFilter;
            return RegistryWriteInteger(HKEY_LOCAL_MACHINE, Rotation, "Angle", 90) ? 1 : 0;
        },
        false);
    ASSERT_TRUE(run.ExitCode.has_value()) << "the child hung";
    if (*run.ExitCode == NoFilter)
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    // Exit code 0 means the write returned false.
    EXPECT_EQ(*run.ExitCode, 0) << "the change was taken as done";
    EXPECT_EQ(RegistryFileText(), old);
    const std::string path = device.File("registry.reg");
    EXPECT_THAT(run.Stderr, ReportsOnce(path + ": cannot write it (Input/output error)"));
}

struct UnusableFileCase : NamedCase {
    // Builds the unusable file at path; elsewhere is a second file it may link to.
    void (*make)(const std::string& path, const std::string& elsewhere);
    // The reason expected after "path: " in the report.
    const char* said; // of the file
};

class UnusableRegistryFile : public RegistryTest, public testing::WithParamInterface<UnusableFileCase> {};

TEST_P(UnusableRegistryFile, HoldsNothingAndIsNeverReplaced)
{
    const std::string path = device.File("registry.reg");
    const std::string elsewhere = device.File("mine.reg");
    GetParam().make(path, elsewhere);
    struct stat before {};
    // lstat describes the name itself, so a replaced name or a split hard link is seen even when
    // the content matches.
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    const std::string text = ReadTextFile(elsewhere);
    testing::internal::CaptureStderr();
    // With an unusable file nothing is readable: no fresh values are offered in place of the
    // user's, and both writes are refused, whatever the file holds.
    EXPECT_FALSE(RegistryReadable());
    EXPECT_EQ(RegistryReadValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation").Type, RegistryType::Missing)
        << "not a fresh device's value: the user's are unknown";
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, MotionSensor));
    EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", 0));
    EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", 1));
    const std::string said = testing::internal::GetCapturedStderr();
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    // The same inode, mode and link count show that the name was neither replaced nor parted from
    // its other name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(ReadTextFile(elsewhere), text);
    EXPECT_NE(said.find(path + ": " + GetParam().said), std::string::npos) << said;
    // The first and last positions of the path match only if the path is reported once across all
    // these calls.
    EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
}

void MakeNamedPipe(const std::string& path, const std::string&)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
}

// A change would take the place of this name only, and part it from the other.
void MakeASecondName(const std::string& path, const std::string& elsewhere)
{
    std::ofstream(elsewhere) << "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n\"AutoOrientation\"=dword:00000001\n";
    // The file now has two names and a link count of 2.
    ASSERT_EQ(link(elsewhere.c_str(), path.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(RegistryTest, UnusableRegistryFile,
                         testing::Values(UnusableFileCase{{"ANamedPipe"}, MakeNamedPipe, "not a regular file"},
                                         UnusableFileCase{{"ASecondName"}, MakeASecondName, "a second name"}),
                         CaseName());

TEST_F(RegistryTest, AChangeGoesThroughALinkAndKeepsAReadOnlyFile)
{
    const std::string path = device.File("registry.reg");
    const std::string target = device.File("mine.reg");
    std::ofstream(target) << "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n\"AutoOrientation\"=dword:00000001\n";
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // The link target is relative, so it resolves beside the link, in the device folder.
    ASSERT_EQ(symlink("mine.reg", path.c_str()), 0);
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", 0));
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is kept";
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The target keeps its own mode of 0640 after the change.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadDeviceFile(target).value_or(""),
              "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n\"AutoOrientation\"=dword:00000000\n");

    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation", 1));
    const std::string said = testing::internal::GetCapturedStderr();
    // With the target read-only, the write is refused with a message naming that, and both value
    // and mode stay as they were.
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    EXPECT_EQ(RegistryReadValue(HKEY_CURRENT_USER, MotionSensor, "AutoOrientation").Integer, 0u);
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

} // namespace
