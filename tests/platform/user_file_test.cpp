#include "platform/host/user_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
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

    TTempFolder folder_;
    const std::string path_ = folder_.File("settings.ini");
};

// A file system may refuse a mode (some take no set-id bits, some none at
// all); here the kernel refuses every fchmod of the child.
bool RefuseFchmod()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(UserFileTest, AFileThatCannotKeepItsModeIsNotReplaced)
{
    constexpr int NoFilter = 2;
    WriteTextFile(path_, "old\n");
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    const ino_t inode = StatOf(path_).st_ino;
    const ChildResult run = RunInChild([&] {
        if (!RefuseFchmod())
            return NoFilter;
        const bool first = WriteUserFile(path_, "new\n", 0644);
        const bool second = WriteUserFile(path_, "newer\n", 0644);
        return first || second ? 1 : 0;
    }, false);
    ASSERT_TRUE(run.ExitCode.has_value()) << "the child hung";
    if (*run.ExitCode == NoFilter)
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    EXPECT_EQ(*run.ExitCode, 0) << "a write was taken as done";
    EXPECT_EQ(ReadTextFile(path_), "old\n");
    const struct stat info = StatOf(path_);
    EXPECT_EQ(info.st_ino, inode);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    ExpectOnlyTheFile();
    const std::string expected = path_ + ": cannot give the new file its mode (Operation not permitted)";
    EXPECT_NE(run.Stderr.find(expected), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stderr.find(path_), run.Stderr.rfind(path_)) << "said once: " << run.Stderr;
}

} // namespace
