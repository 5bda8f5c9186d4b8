/*
 * Runs the program's settings load and save in a child process on a zandrovel.Ini set up as a user
 * may leave it: missing, empty, unreadable, read-only, a symlink or dangling symlink, a fifo,
 * owned by another user, in a read-only folder, very large, or too large to rewrite under a
 * file-size limit. For each case Arrange builds the file, the child reports whether playback used
 * the expected rate, and the test then checks how many stderr lines name the file, its type, mode,
 * owner and exact text. Two separate tests cover a file above the read bound and the temporary
 * left behind by a save that was killed before its rename.
 */
#include "app/path_helpers.h"
#include "music/kernel_settings.h"
#include "platform/host/device_path.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/folder_names.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The save writes these keys in this order when none are present; FiveKeys is the same list
// without SampleRate, for files that already set it.
const std::string SixKeys = "woDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\nSampleRate=8000\nBufferCount=6\n";
const std::string FiveKeys = "woDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\nBufferCount=6\n";
// [Kernel] comes after another section here; in the read-only cases the rate 16000 is still read
// from it.
const std::string UserNotes = "; user notes\n[Audio notes]\nLoud=yes\n[Kernel]\nSampleRate=16000\n";

// Turns every "\n" into "\r\n", so "a\nb\n" becomes "a\r\nb\r\n".
std::string Crlf(const std::string& text)
{
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

// Many sections after the audio settings: the save must keep every line.
std::string HugeTail()
{
    // 100000 sections of three lines each, which makes the file large enough to test both keeping
    // every line and hitting a file-size limit.
    std::string tail;
    for (int i = 0; i < 100000; ++i)
        tail += "\n[Level " + std::to_string(i) + "]\nScore=" + std::to_string(i * 7) + "\nName=player\n";
    return tail;
}

enum class Shape { Missing, Regular, Link, DanglingLink, Fifo };
enum class Owner { Runner, OtherUser };

struct FileCase : NamedCase {
    Shape shape;
    std::string before; // the file's text (the link's target's for links)
    mode_t mode;        // the file's mode (the target's for links)
    Owner owner;
    bool superuserRuns; // else an ordinary user runs the program
    bool folderReadOnly;
    off_t sizeLimit;     // largest file the run may write, 0 for none
    uint16_t sampleRate; // what the run plays at
    std::string after;   // what the file holds after the run
    mode_t modeAfter;
    int messages; // lines on stderr about the file
};

// One run of the program's start and end on a settings file in a state a
// user may leave it in, as the user would run it.
class KernelSettingsFile : public testing::TestWithParam<FileCase> {
protected:
    std::string SettingsFile() const { return folder_.File("zandrovel.Ini"); }
    std::string TargetFile() const { return folder_.File("kept/settings.ini"); }
    std::string FileWithText() const
    {
        const Shape shape = GetParam().shape;
        return shape == Shape::Link || shape == Shape::DanglingLink ? TargetFile() : SettingsFile();
    }

    void Arrange(const FileCase& c) const
    {
        // A superuser run uses uid 0 and any other run uses OrdinaryUserId; an OtherUser file gets
        // whichever of the two ids the runner does not use.
        const uid_t runner = c.superuserRuns ? 0 : OrdinaryUserId;
        const uid_t fileOwner = c.owner == Owner::Runner ? runner : (runner == 0 ? OrdinaryUserId : 0);
        // Created in every case, so a link always has a folder for its target.
        fs::create_directory(folder_.File("kept"));
        switch (c.shape) {
        case Shape::Missing: break;
        case Shape::Fifo: ASSERT_EQ(mkfifo(SettingsFile().c_str(), c.mode), 0); break;
        case Shape::Link:
        case Shape::DanglingLink:
            // The link is relative, so it follows the temporary folder wherever it lies.
            fs::create_symlink("kept/settings.ini", SettingsFile());
            if (c.shape == Shape::DanglingLink)
                break;
            // A live link needs its target written and chmodded just like a regular file.
            [[fallthrough]];
        case Shape::Regular:
            WriteTextFile(FileWithText(), c.before);
            // chmod after the write, so the mode is exactly the case's mode whatever the umask
            // was.
            ASSERT_EQ(chmod(FileWithText().c_str(), c.mode), 0);
            break;
        }
        // Ownership can only be changed when the test itself runs as the superuser; the folders go
        // to the runner so an ordinary run may create files in them.
        if (RunsAsSuperuser()) {
            for (const std::string& path : {folder_.Path().string(), folder_.File("kept")})
                ASSERT_EQ(chown(path.c_str(), runner, runner), 0);
            if (c.shape == Shape::Regular || c.shape == Shape::Link) {
                ASSERT_EQ(chown(FileWithText().c_str(), fileOwner, fileOwner), 0);
            }
        }
        // Made read-only last, after every file it must hold has been created.
        if (c.folderReadOnly) {
            ASSERT_EQ(chmod(folder_.Path().c_str(), 0555), 0);
        }
    }

    TTempFolder folder_;
};

TEST_P(KernelSettingsFile, HoldsWhatTheUserWroteAfterARun)
{
    const FileCase& c = GetParam();
    // Cases that need another user id are skipped rather than failed when the test cannot set up
    // such ids.
    if ((c.superuserRuns || c.owner == Owner::OtherUser) && !RunsAsSuperuser())
        GTEST_SKIP() << "only the superuser can give a file to another user or run as one";
    Arrange(c);
    // The settings path is taken from ExeName, so the file lies in this test's folder.
    ExeName = DevicePathFromHost(folder_.File("zandrovel"));

    const ChildResult run = RunInChild(
        [&] {
            // With umask 022 a newly created file gets 0644, which the Missing and DanglingLink
            // cases expect.
            umask(022);
            if (c.sizeLimit > 0) {
                // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of
                // killing the child, so the save can report the failure and go on.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(c.sizeLimit), static_cast<rlim_t>(c.sizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            LoadKernelSettings();
            // Read right after the load, before the save can change anything; the exit code tells
            // the parent whether the file was read as the case expects.
            const bool playedAsExpected = SampleRate == c.sampleRate;
            SaveKernelSettings();
            return playedAsExpected ? 0 : 1;
        },
        !c.superuserRuns);
    ExeName.clear();
    // Gives the folder write access back after a read-only case, so the checks below and the
    // folder's cleanup can work.
    chmod(folder_.Path().c_str(), 0700);

    ASSERT_TRUE(run.ExitCode.has_value()) << "the run hung";
    EXPECT_EQ(*run.ExitCode, 0) << "the run did not play at " << c.sampleRate << " Hz";
    int messages = 0;
    // Each occurrence of the file's name on stderr counts as one message about it.
    for (size_t at = run.Stderr.find("zandrovel.Ini"); at != std::string::npos;
         at = run.Stderr.find("zandrovel.Ini", at + 1))
        ++messages;
    // For links, messages may name the target instead, so those occurrences are counted as well.
    if (c.shape == Shape::Link || c.shape == Shape::DanglingLink)
        for (size_t at = run.Stderr.find("settings.ini"); at != std::string::npos;
             at = run.Stderr.find("settings.ini", at + 1))
            ++messages;
    EXPECT_EQ(messages, c.messages) << run.Stderr;

    struct stat info {};
    // lstat checks the path itself and does not follow a link, so a link replaced by a regular
    // file is caught.
    ASSERT_EQ(lstat(SettingsFile().c_str(), &info), 0) << "the settings file is gone";
    switch (c.shape) {
    // Returns before the text is read, because opening a fifo would block.
    case Shape::Fifo: EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the fifo was replaced"; return;
    case Shape::Link:
    case Shape::DanglingLink:
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        // Mode and owner are checked on the link's target from here on.
        ASSERT_EQ(stat(TargetFile().c_str(), &info), 0);
        break;
    default: EXPECT_TRUE(S_ISREG(info.st_mode));
    }
    // Only the permission bits are compared; the file type bits were checked above.
    EXPECT_EQ(info.st_mode & 07777, c.modeAfter);
    // Ownership is checked only where the test set an owner: not for a missing file or a link that
    // had no target.
    if (RunsAsSuperuser() && c.shape != Shape::Missing && c.shape != Shape::DanglingLink) {
        EXPECT_EQ(info.st_uid, c.owner == Owner::Runner ? (c.superuserRuns ? 0 : OrdinaryUserId)
                                                        : (c.superuserRuns ? OrdinaryUserId : 0))
            << "the file changed hands";
    }
    const std::string after = ReadTextFile(FileWithText());
    // Large texts go through EXPECT_TRUE so a failure does not print both huge strings.
    if (after.size() > 4096)
        EXPECT_TRUE(after == c.after) << "the huge file differs; it holds " << after.size() << " bytes";
    else
        EXPECT_EQ(after, c.after);
}

// A gigabyte of nothing, which a user's disk barely holds: the program plays
// as without the file, says so once and leaves it as it is, holes and all.
TEST(KernelSettingsFileOverTheBound, IsTakenAsMissingAndNeverWritten)
{
    const TTempFolder folder;
    const std::string settings = folder.File("zandrovel.Ini");
    WriteTextFile(settings, "[Kernel]\nSampleRate=16000\n");
    // resize_file leaves a sparse file of 1 GiB whose size is past the read bound while it takes
    // up little disk space.
    fs::resize_file(settings, uintmax_t{1} << 30);
    struct stat before {};
    ASSERT_EQ(stat(settings.c_str(), &before), 0);
    ExeName = DevicePathFromHost(folder.File("zandrovel"));
    const ChildResult run = RunInChild(
        [] {
            LoadKernelSettings();
            const bool defaults = SampleRate == DefaultSampleRate;
            SaveKernelSettings();
            return defaults ? 0 : 1;
        },
        false);
    ExeName.clear();

    ASSERT_TRUE(run.ExitCode.has_value()) << "the run hung";
    EXPECT_EQ(*run.ExitCode, 0) << "the run did not play at the default rate";
    // Exactly one line, naming the program and the file's full path, is the whole of stderr.
    EXPECT_EQ(run.Stderr, std::string(program_invocation_short_name) + ": " + settings +
                              ": larger than 8 MiB, so not read; the file is left as it is\n");
    struct stat after {};
    ASSERT_EQ(stat(settings.c_str(), &after), 0);
    // The same inode, size and block count show the file was neither replaced nor rewritten; a
    // rewrite would fill the holes and raise st_blocks.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "its holes were written out";
}

// A run killed as it was about to put its saved settings in place left its
// temporary beside them; the next start clears it and finds the old file.
TEST(KernelSettingsFileAfterAKilledSave, HoldsNoTemporaryOnceTheNextRunStarts)
{
    // Returned when KillAtRename cannot be installed, so the test can be skipped instead of
    // failed.
    constexpr int NoFilter = 2;
    const TTempFolder folder;
    const std::string settings = folder.File("zandrovel.Ini");
    WriteTextFile(settings, "[Kernel]\nSampleRate=16000\n");
    ExeName = DevicePathFromHost(folder.File("zandrovel"));
    const ChildResult killed = RunInChild(
        [] {
            if (!KillAtRename())
                return NoFilter;
            LoadKernelSettings();
            SaveKernelSettings();
            return 0;
        },
        false);
    // Taken between the two runs, while the killed save's temporary is still there.
    const std::set<std::string> left = NamesIn(folder.Path());
    const ChildResult next = RunInChild(
        [] {
            LoadKernelSettings();
            return SampleRate == 16000 ? 0 : 1;
        },
        false);
    ExeName.clear();

    if (killed.ExitCode == NoFilter)
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    // A child killed by a signal has no exit code, which shows the save stopped at its rename.
    ASSERT_FALSE(killed.ExitCode.has_value()) << "the save was not killed";
    EXPECT_EQ(left.size(), 3u) << "the file, its lock and the killed save's temporary";
    EXPECT_EQ(next.ExitCode, 0) << next.Stderr;
    // After the next start, only the settings file and its lock remain.
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"zandrovel.Ini", "zandrovel.Ini.lock"}));
    // The old text is still intact, since the killed save never replaced it.
    EXPECT_EQ(ReadTextFile(settings), "[Kernel]\nSampleRate=16000\n");
}

// Used with Spaced below: the save writes every key without spaces, so the rewritten file is
// shorter than the spaced one it replaces.
const std::string SixKeys16000 = "[Kernel]\nwoDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\nSampleRate=16000\n"
                                 "BufferCount=6\n";

// Spaces around every equals sign, which the save leaves out.
std::string Spaced(const std::string& text)
{
    // Each "=" becomes " = ", so "SampleRate=16000" becomes "SampleRate = 16000".
    std::string spaced;
    for (const char c : text)
        spaced += c == '=' ? std::string(" = ") : std::string(1, c);
    return spaced;
}

// In NoRoomForTheNewFile the size limit is half of this text, so no full copy can be written; the
// file must stay as it was, with one message.
const std::string Huge = "[Kernel]\nSampleRate=16000\n" + HugeTail();
// The UTF-8 byte order mark; the ByteOrderMark case expects it to be kept at the start of the
// saved file.
const std::string Bom = "\xEF\xBB\xBF";

// A case a row or two, read as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    States, KernelSettingsFile,
    testing::Values(
        FileCase{{"Missing"}, Shape::Missing, "", 0, Owner::Runner, false, false, 0, 8000, "[Kernel]\n" + SixKeys,
                 0644, 0},
        FileCase{{"Empty"}, Shape::Regular, "", 0644, Owner::Runner, false, false, 0, 8000, "[Kernel]\n" + SixKeys,
                 0644, 0},
        FileCase{{"Unreadable"}, Shape::Regular, UserNotes, 0200, Owner::Runner, false, false, 0, 8000, UserNotes,
                 0200, 1},
        FileCase{{"ReadOnly"}, Shape::Regular, UserNotes, 0444, Owner::Runner, false, false, 0, 16000, UserNotes,
                 0444, 1},
        FileCase{{"ReadOnlyForTheSuperuserToo"}, Shape::Regular, UserNotes, 0444, Owner::Runner, true, false, 0,
                 16000, UserNotes, 0444, 1},
        FileCase{{"OwnModeKept"}, Shape::Regular, "[Kernel]\nSampleRate=16000\n", 0640, Owner::Runner, false, false,
                 0, 16000, "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0640, 0},
        FileCase{{"LinkWrittenThrough"}, Shape::Link, "[Kernel]\nSampleRate=16000\n", 0600, Owner::Runner, false,
                 false, 0, 16000, "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0600, 0},
        FileCase{{"DanglingLinkMakesItsTarget"}, Shape::DanglingLink, "", 0, Owner::Runner, false, false, 0, 8000,
                 "[Kernel]\n" + SixKeys, 0644, 0},
        FileCase{{"OtherOwnerKeptBySuperuser"}, Shape::Regular, "[Kernel]\nSampleRate=16000\n", 0664,
                 Owner::OtherUser, true, false, 0, 16000, "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0664, 0},
        FileCase{{"OtherOwnerKeptByOrdinaryUser"}, Shape::Regular, "[Kernel]\nSampleRate=16000\n", 0666,
                 Owner::OtherUser, false, false, 0, 16000, "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0666, 0},
        // Rewritten where it stands, and shorter than it was: no old tail is left.
        FileCase{{"OtherOwnersFileGetsShorter"}, Shape::Regular, Spaced(SixKeys16000), 0666, Owner::OtherUser, false,
                 false, 0, 16000, SixKeys16000, 0666, 0},
        FileCase{{"Fifo"}, Shape::Fifo, "", 0644, Owner::Runner, false, false, 0, 8000, "", 0644, 1},
        FileCase{{"ByteOrderMark"}, Shape::Regular, Bom + "[Kernel]\nSampleRate=16000\n", 0644, Owner::Runner, false,
                 false, 0, 16000, Bom + "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0644, 0},
        FileCase{{"CrlfBlankAndCommentLines"}, Shape::Regular,
                 Crlf("; notes\n\n[Kernel]\n; rate\nSampleRate=16000\n\n[Other]\nKey=1\n"), 0644, Owner::Runner,
                 false, false, 0, 16000, Crlf("; notes\n\n[Kernel]\n; rate\nSampleRate=16000\n" + FiveKeys +
                                              "\n[Other]\nKey=1\n"),
                 0644, 0},
        FileCase{{"LastLineUnended"}, Shape::Regular, "[Kernel]\nSampleRate=16000", 0644, Owner::Runner, false,
                 false, 0, 16000, "[Kernel]\nSampleRate=16000\n" + FiveKeys, 0644, 0},
        FileCase{{"FolderReadOnly"}, Shape::Regular, "[Kernel]\nSampleRate=16000\n", 0644, Owner::Runner, false,
                 true, 0, 16000, "[Kernel]\nSampleRate=16000\n", 0644, 1},
        FileCase{{"Huge"}, Shape::Regular, Huge, 0644, Owner::Runner, false, false, 0, 16000,
                 "[Kernel]\nSampleRate=16000\n" + FiveKeys + HugeTail(), 0644, 0},
        FileCase{{"NoRoomForTheNewFile"}, Shape::Regular, Huge, 0644, Owner::Runner, false, false,
                 static_cast<off_t>(Huge.size() / 2), 16000, Huge, 0644, 1}),
    CaseName());
// clang-format on

} // namespace
