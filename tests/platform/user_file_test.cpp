#include "platform/host/user_file.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

class UserFileTest : public testing::Test {
protected:
    // The folder holds the file and nothing else: no temporary is left.
    void ExpectOnlyTheFile() const
    {
        for (const auto& entry : fs::directory_iterator(folder_.Path()))
            EXPECT_EQ(entry.path().string(), path_) << "left behind: " << entry.path();
    }

    // One save that appends Line; Meanwhile runs after each read of the
    // file, where a user's edit would race the save.
    std::optional<std::string> Save(const std::string& line, const std::function<void(int call)>& meanwhile = {})
    {
        int calls = 0;
        return UpdateUserFile(path_, lock_, 0644, [&](std::string& text, bool) {
            if (meanwhile)
                meanwhile(calls++);
            text += line;
            return true;
        });
    }

    TTempFolder folder_;
    const std::string path_ = folder_.File("settings.ini");
    // Outside the folder, so that only the file is in it.
    TTempFolder lockFolder_;
    const std::string lock_ = lockFolder_.File("settings.ini.lock");
};

// What a user, an editor or a shell may do to the file while a save runs.
struct UserEdit {
    const char* name;
    const char* before; // nullptr: no file
    std::function<void(const std::string& path)> edit;
    const char* edited;
};

TEST_F(UserFileTest, WhatTheUserWritesDuringASaveIsKept)
{
    const UserEdit edits[] = {
        {"appended by a shell", "a\n", [](const std::string& path) { std::ofstream(path, std::ios::app) << "user\n"; },
         "a\nuser\n"},
        {"replaced by an editor", "a\n",
         [](const std::string& path) {
             WriteTextFile(path + ".editor", "b\n");
             fs::rename(path + ".editor", path);
         },
         "b\n"},
        // Same file, same size and, within a tick of the file system's
        // clock, the same times: only an older time tells it apart here.
        {"rewritten in place at its size", "a\n",
         [](const std::string& path) {
             WriteTextFile(path, "b\n");
             const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         "b\n"},
        {"made while it was missing", nullptr, [](const std::string& path) { WriteTextFile(path, "user\n"); },
         "user\n"},
    };
    for (const UserEdit& e : edits) {
        SCOPED_TRACE(e.name);
        fs::remove(path_);
        if (e.before)
            WriteTextFile(path_, e.before);
        int reads = 0;
        const auto saved = Save("saved\n", [&](int call) {
            reads = call + 1;
            if (call == 0)
                e.edit(path_);
        });
        const std::string expected = std::string(e.edited) + "saved\n";
        EXPECT_EQ(ReadTextFile(path_), expected);
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(reads, 2) << "read once more after the edit";
        ExpectOnlyTheFile();
    }
}

TEST_F(UserFileTest, AFileThatChangesAtEverySaveIsLeftAsTheUserLastWroteIt)
{
    WriteTextFile(path_, "a\n");
    testing::internal::CaptureStderr();
    const auto saved =
        Save("saved\n", [&](int call) { std::ofstream(path_, std::ios::app) << "user " << call << "\n"; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(saved.has_value());
    const std::string text = ReadTextFile(path_);
    EXPECT_EQ(text.rfind("a\nuser 0\n", 0), 0u) << text;
    EXPECT_EQ(text.find("saved"), std::string::npos) << text;
    EXPECT_NE(said.find(path_ + ": it changed at every attempt to save it"), std::string::npos) << said;
    ExpectOnlyTheFile();
}

TEST_F(UserFileTest, ASaveThatChangesNothingWritesNothing)
{
    WriteTextFile(path_, "a\nsaved\n");
    const struct stat before = StatOf(path_);
    const auto saved = UpdateUserFile(path_, lock_, 0644, [](std::string& text, bool) {
        text = "a\nsaved\n";
        return true;
    });
    EXPECT_EQ(saved, "a\nsaved\n");
    const struct stat after = StatOf(path_);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(UserFileTest, AFileOverTheBoundIsNeitherReadNorWritten)
{
    struct Case {
        const char* name;
        off_t size;
        bool read;
    };
    const Case cases[] = {
        {"at the bound", static_cast<off_t>(UserFileSizeLimit), true},
        {"a byte over", static_cast<off_t>(UserFileSizeLimit) + 1, false},
        {"a sparse gigabyte", off_t{1} << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case: a file's fault is reported once.
        const std::string path = folder_.File(std::to_string(c.size) + ".ini");
        WriteTextFile(path, "[Kernel]\nChannels=1\n");
        fs::resize_file(path, static_cast<uintmax_t>(c.size));
        const struct stat before = StatOf(path);
        testing::internal::CaptureStderr();
        const UserFileText file = ReadUserFile(path);
        bool changed = false;
        const auto saved = UpdateUserFile(path, lock_, 0644, [&](std::string& text, bool) {
            changed = true;
            text += "Channels=2\n";
            return true;
        });
        const std::string said = testing::internal::GetCapturedStderr();
        const struct stat after = StatOf(path);
        if (c.read) {
            EXPECT_EQ(file.State, UserFileState::Read);
            EXPECT_EQ(file.Text.size(), static_cast<size_t>(c.size));
            EXPECT_TRUE(saved.has_value());
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(file.State, UserFileState::Unreadable);
            EXPECT_EQ(file.Text, "");
            EXPECT_FALSE(saved.has_value());
            EXPECT_FALSE(changed);
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
            EXPECT_EQ(after.st_size, before.st_size);
            EXPECT_EQ(after.st_blocks, before.st_blocks) << "its holes were written out";
            EXPECT_NE(said.find(path + ": larger than 8 MiB, so not read; the file is left as it is"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find(path), said.rfind(path)) << "said once: " << said;
        }
        fs::remove(path);
    }
}

// A file written whole, or updated: read, changed and written back.
enum class Saving { Whole, Update };

// A system call of a save that fails, in a child whose kernel fails it.
struct FailedCall : NamedCase {
    long call;
    int error;
    const char* said;
    Saving saving = Saving::Whole;
};

class AFailedSave : public UserFileTest, public testing::WithParamInterface<FailedCall> {};

// A file system may refuse a mode (some take no set-id bits, some none at
// all), and a file not known to be on the disk before its rename may be found
// empty after a crash: either way the old file stays as it was.
TEST_P(AFailedSave, KeepsTheOldFile)
{
    constexpr int NoFilter = 2;
    const FailedCall& c = GetParam();
    WriteTextFile(path_, "old\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    const ino_t inode = StatOf(path_).st_ino;
    const ChildResult run = RunInChild(
        [&] {
            if (!FailSystemCall(c.call, c.error))
                return NoFilter;
            const auto save = [&](const std::string& line) {
                return c.saving == Saving::Whole ? WriteUserFile(path_, line, 0644) : Save(line).has_value();
            };
            const bool first = save("new\n");
            const bool second = save("newer\n");
            return first || second ? 1 : 0;
        },
        false);
    ASSERT_TRUE(run.ExitCode.has_value()) << "the child hung";
    if (*run.ExitCode == NoFilter)
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    EXPECT_EQ(*run.ExitCode, 0) << "a write was taken as done";
    EXPECT_EQ(ReadTextFile(path_), "old\n");
    const struct stat info = StatOf(path_);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ExpectOnlyTheFile();
    EXPECT_NE(run.Stderr.find(path_ + ": " + c.said), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find(path_), run.Stderr.rfind(path_)) << "said once: " << run.Stderr;
}

INSTANTIATE_TEST_SUITE_P(
    UserFileTest, AFailedSave,
    testing::Values(
        FailedCall{{"ModeRefused"}, SYS_fchmod, EPERM, "cannot give the new file its mode (Operation not permitted)"},
        FailedCall{{"SyncFails"}, SYS_fsync, EIO, "cannot write it (Input/output error)"},
        FailedCall{{"ModeRefusedInAnUpdate"},
                   SYS_fchmod,
                   EPERM,
                   "cannot give the new file its mode (Operation not permitted)",
                   Saving::Update},
        FailedCall{{"SyncFailsInAnUpdate"}, SYS_fsync, EIO, "cannot write it (Input/output error)", Saving::Update}),
    CaseName());

} // namespace
