#include "platform/host/process_identity.h"
#include "platform/host/temporary_files.h"
#include "platform/host/user_file.h"
#include "tests/support/child_process.h"
#include "tests/support/folder_names.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int NoFilter = 2;

// A process that writes Path and stops for good as it is about to put its
// temporary in place; the temporary's name, once it holds the whole text.
class StoppedWriter {
public:
    explicit StoppedWriter(const std::string& path)
        : folder_(fs::path(UserFileTarget(path)).parent_path()), before_(NamesIn(folder_)), process_([path] {
              if (!HangAtRename())
                  return NoFilter;
              WriteUserFile(path, "new\n", 0644);
              return 0;
          })
    {
    }

    // Empty when the kernel took no filter or the temporary did not show.
    std::string Temporary()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline && !process_.Wait(0)) {
            for (const std::string& name : NamesIn(folder_))
                if (!before_.count(name) && ReadTextFile((folder_ / name).string()) == "new\n")
                    return name;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    bool FilterTaken() { return process_.Wait(0) != NoFilter; }

    void Kill()
    {
        kill(process_.Pid(), SIGKILL);
        process_.Wait(10000);
    }

private:
    fs::path folder_;
    std::set<std::string> before_;
    TChildProcess process_;
};

// What writes leave in the folder of the file: one of a writer that still
// runs, though stopped, stays; once it has been killed, it goes. So does one
// of a process that ran under the same id; files that only look like one stay.
TEST(StaleTemporaries, AreThoseOfEndedWritersAndNoOthers)
{
    const TTempFolder folder;
    const std::string file = folder.File("settings.ini");
    WriteTextFile(file, "old\n");
    StoppedWriter writer(file);
    const std::string written = writer.Temporary();
    if (!writer.FilterTaken())
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    ASSERT_NE(written, "") << "the writer left no temporary";

    const ProcessIdentity self = CurrentProcessIdentity();
    const std::string mark = ".zandrovel-";
    const size_t id = written.rfind(mark) + mark.size();
    const std::string killedId = written.substr(id, written.size() - id - 4); // "<pid>-<start>-<count>"
    const std::string ofThisProcess = fs::path(TemporaryName(file, 7)).filename().string();
    const std::string ofAReusedId =
        "settings.ini" + mark + std::to_string(self.Pid) + "-" + std::to_string(self.Started + 1) + "-0.tmp";
    const std::string ofAnotherFile = "other.ini" + mark + killedId + ".tmp";
    // The killed writer's name with the next count.
    const size_t count = killedId.rfind('-') + 1;
    const std::string aLink = "settings.ini" + mark + killedId.substr(0, count) +
                              std::to_string(std::stoul(killedId.substr(count)) + 1) + ".tmp";
    const std::string usersOwn[] = {"settings.ini.2024-12-31.tmp", "settings.ini.zandrovel-backup.tmp",
                                    "settings.ini" + mark + killedId + ".tmp.old",
                                    "settings.ini" + mark + "0" + killedId + ".tmp"};
    for (const std::string& name : {ofThisProcess, ofAReusedId, ofAnotherFile})
        WriteTextFile(folder.File(name), "text\n");
    for (const std::string& name : usersOwn)
        WriteTextFile(folder.File(name), "mine\n");
    fs::create_symlink("settings.ini", folder.File(aLink));
    std::set<std::string> kept = NamesIn(folder.Path());

    RemoveStaleTemporariesOf(file);
    kept.erase(ofAReusedId);
    EXPECT_EQ(NamesIn(folder.Path()), kept) << "the stopped writer's goes only once it has ended";

    writer.Kill();
    RemoveStaleTemporariesOf(file);
    kept.erase(written);
    EXPECT_EQ(NamesIn(folder.Path()), kept) << "another file's are not this one's";

    RemoveStaleTemporaries(folder.Path().string());
    kept.erase(ofAnotherFile);
    EXPECT_EQ(NamesIn(folder.Path()), kept);
    EXPECT_EQ(ReadTextFile(file), "old\n");
}

// A write through a link makes its temporary beside the link's target.
TEST(StaleTemporaries, OfALinkedFileAreBesideItsTarget)
{
    const TTempFolder folder;
    fs::create_directory(folder.File("kept"));
    const std::string target = folder.File("kept/settings.ini");
    WriteTextFile(target, "old\n");
    fs::create_symlink("kept/settings.ini", folder.File("settings.ini"));
    StoppedWriter writer(folder.File("settings.ini"));
    const std::string written = writer.Temporary();
    if (!writer.FilterTaken())
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    ASSERT_NE(written, "") << "the writer left no temporary";
    writer.Kill();

    RemoveStaleTemporariesOf(folder.File("settings.ini"));
    EXPECT_EQ(NamesIn(folder.File("kept")), std::set<std::string>{"settings.ini"});
    EXPECT_EQ(ReadTextFile(target), "old\n");
}

} // namespace
