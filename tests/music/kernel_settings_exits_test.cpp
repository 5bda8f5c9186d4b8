#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Copies = 10;
constexpr int Rounds = 3;
constexpr auto StartTimeout = std::chrono::seconds(60);

// The user's own lines around the audio settings.
const std::string UserFile = "; my sound card\n[Kernel]\nSampleRate=11025\n; comment in the section\n"
                             "BufferCount=4\n\n[Window]\nLeft=10\n";
const std::string SavedFile = "; my sound card\n[Kernel]\nSampleRate=11025\n; comment in the section\n"
                              "BufferCount=4\nwoDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\n\n"
                              "[Window]\nLeft=10\n";

// The built program in a folder of the test's own, so that every copy
// reads and writes the one zandrovel.Ini beside it. Each copy runs on a
// device of its own, so none of them is turned away as a second copy.
class SimultaneousExits : public testing::Test {
protected:
    // Killed when the test ends before it does.
    std::unique_ptr<TChildProcess> Start(int copy) const
    {
        const std::string device = folder_.File("device" + std::to_string(copy));
        const std::string program = folder_.Program();
        return std::make_unique<TChildProcess>([&] {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZANDROVEL_DEVICE_DIR", device.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            std::fprintf(stderr, "%s: cannot be started (%s)\n", program.c_str(), std::strerror(errno));
            return 127;
        });
    }

    // Running: the copy has made its first change to its device.
    bool Running(int copy, pid_t pid) const
    {
        const std::string journal = ReadTextFile(folder_.File("device" + std::to_string(copy) + "/journal.txt"));
        return journal.find(" " + std::to_string(pid) + " registry ") != std::string::npos;
    }

    using CopyList = std::vector<std::unique_ptr<TChildProcess>>;

    // All copies started and running.
    CopyList StartAll() const
    {
        CopyList copies;
        for (int copy = 0; copy < Copies; ++copy)
            copies.push_back(Start(copy));
        const auto deadline = std::chrono::steady_clock::now() + StartTimeout;
        for (int copy = 0; copy < Copies; ++copy)
            while (!Running(copy, copies[copy]->Pid()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return copies;
    }

    // Ended all at once, each cleanly.
    static void EndAll(const CopyList& copies)
    {
        for (const auto& copy : copies)
            kill(copy->Pid(), SIGTERM);
        const auto ended = std::chrono::steady_clock::now() + StartTimeout;
        for (const auto& copy : copies)
            EXPECT_EQ(copy->WaitUntil(ended), 0) << "copy " << copy->Pid();
    }

    std::string SettingsFile() const { return folder_.File("zandrovel.Ini"); }

    ProgramFolder folder_{ShippedSong()};
};

TEST_F(SimultaneousExits, LeaveAllSixKeysOnceAndEveryOtherLine)
{
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteTextFile(SettingsFile(), UserFile);
        EndAll(StartAll());
        EXPECT_EQ(ReadTextFile(SettingsFile()), SavedFile);
        for (const auto& entry : fs::directory_iterator(folder_.Path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind("zandrovel.Ini.", 0) != 0 || name == "zandrovel.Ini.lock")
                << "a temporary was left: " << name;
        }
    }
}

// The copies take no lock the user knows of: a file they have nothing to
// change in is not written at all, so no line the user adds can be lost.
TEST_F(SimultaneousExits, KeepEveryLineTheUserAddsWhileTheyEnd)
{
    WriteTextFile(SettingsFile(), SavedFile);
    const CopyList copies = StartAll();
    struct stat before {};
    ASSERT_EQ(stat(SettingsFile().c_str(), &before), 0);
    std::atomic<bool> ending{true};
    int added = 0;
    std::thread user([&] {
        for (; ending; ++added) {
            std::ofstream(SettingsFile(), std::ios::app) << "; note " << added << "\n";
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    EndAll(copies);
    ending = false;
    user.join();

    struct stat after {};
    ASSERT_EQ(stat(SettingsFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a copy rewrote the file";
    const std::string text = ReadTextFile(SettingsFile());
    EXPECT_EQ(text.rfind(SavedFile, 0), 0u) << text;
    int lost = 0;
    for (int note = 0; note < added; ++note)
        lost += text.find("; note " + std::to_string(note) + "\n") == std::string::npos ? 1 : 0;
    EXPECT_EQ(lost, 0) << "of " << added << " lines";
}

} // namespace
