#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/music_event.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

// The engine on SDL's real backend, with drivers that need no sound card.

namespace {

constexpr int32_t NotePitch = 60;
constexpr int32_t NoteOctave = 0;
constexpr int32_t NoteVelocity = 100;
constexpr int32_t NoteDuration = 20;

// A fresh engine's tracks are silent; the game's song makes its first two play notes.
void PlayNotesOn(TMusic& music, int32_t tracks)
{
    std::lock_guard lock(EngineLock);
    while (music.Tracks->CountOf(-1) < tracks)
        music.Tracks->AddItem(music.Tracks->CountOf(-1));
    for (int32_t i = 0; i < tracks; ++i)
        music.Tracks->Items(i)->Kind = tkNotes;
}

// What the game does: the track looked up and the event sent under the lock.
void SendNote(TMusic& music, int32_t track, int32_t kind, int32_t id)
{
    std::lock_guard lock(EngineLock);
    music.Tracks->Items(track)->DoEvent(kind, id, NotePitch, NoteOctave, NoteVelocity, NoteDuration);
}

int64_t ClockOf(TMusic& music)
{
    std::lock_guard lock(EngineLock);
    return music.Clock;
}

class EngineOnSdl : public testing::Test {
protected:
    void SetUp() override
    {
        FillDefaultWave(); // the engine's start routine does this, before any engine exists
        folder =
            std::filesystem::temp_directory_path() / ("zandrovel-engine-sdl-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        previousDriver = driver ? driver : "";
    }
    void TearDown() override
    {
        setenv("SDL_AUDIODRIVER", previousDriver.c_str(), 1);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::string previousDriver;
};

// The buffers a fresh engine renders after a note sent at once, as the test
// driver plays them: the same engine state gives the same bytes on any driver.
std::vector<char> RenderedAfterANote(int32_t buffers)
{
    UseTestWaveBackend(true);
    UseManualClock(true);
    std::vector<char> rendered;
    {
        TMusic music(nullptr, true);
        PlayNotesOn(music, 1);
        SendNote(music, 0, ekNoteOn, 1);
        for (int32_t i = 0; i < BufferCount + buffers; ++i) {
            std::vector<uint8_t> played;
            EXPECT_TRUE(CompleteTestWaveOut(music.WaveOut.Handle, &played));
            if (i >= BufferCount) // after the silent ones queued at opening
                rendered.insert(rendered.end(), played.begin(), played.end());
        }
    }
    UseManualClock(false);
    UseTestWaveBackend(false);
    return rendered;
}

TEST_F(EngineOnSdl, ANoteSentToAFreshEngineReachesTheDiskDeviceAsRendered)
{
    const std::vector<char> expected = RenderedAfterANote(20);
    ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](char byte) { return byte != 0; }))
        << "the note sounds";

    const auto file = folder / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1); // no microphone: input stays silent
    {
        TMusic music(nullptr, true);
        if (music.WaveOut.Handle == 0)
            GTEST_SKIP() << "SDL's disk driver did not open";
        PlayNotesOn(music, 1);
        SendNote(music, 0, ekNoteOn, 1);
        const int64_t noteClock = ClockOf(music);
        // The note's buffers wait behind those already queued, then SDL writes them out.
        const int64_t playedOut = noteClock + 10 * (2 * BufferCount + 20 + 10);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (ClockOf(music) < playedOut && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream stream(file, std::ios::binary);
    const std::vector<char> written{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    const auto found = std::search(written.begin(), written.end(), expected.begin(), expected.end());
    ASSERT_NE(found, written.end()) << "the rendered buffers are in the device's file, in order";
    EXPECT_TRUE(std::all_of(written.begin(), found, [](char byte) { return byte == 0; }))
        << "only silence before the note";
}

TEST_F(EngineOnSdl, NotesFromTheUiThreadWhileTheAudioThreadRenders)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TMusic music(nullptr, true);
    if (music.WaveOut.Handle == 0)
        GTEST_SKIP() << "SDL's dummy driver did not open";
    PlayNotesOn(music, 2);
    const int64_t clockAtStart = ClockOf(music);
    int32_t level = 0;
    for (int32_t step = 0; step < 400; ++step) {
        SendNote(music, step % 2, ekNoteOn, step);
        if (step % 50 == 0)
            music.Play();
        if (step % 70 == 0)
            music.Pause();
        {
            std::lock_guard lock(EngineLock);
            music.Tracks->Items(1)->Synth.Params.Pan = step % 2048 - 1024;
        }
        level += music.InBuffers[0][0].Left; // the game reads it without the lock
        if (music.State == tsStopped)
            ++level;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        SendNote(music, step % 2, ekNoteOff, step);
    }
    music.CloseDevices();
    EXPECT_GT(ClockOf(music), clockAtStart) << "the audio thread rendered meanwhile";
    EXPECT_EQ(music.State, tsStopped);
    (void)level;
}

// The test driver hands buffers back as fast as the engine renders them.
TEST(EngineStress, NotesAndTransportWhileADriverThreadRunsUntilTheClose)
{
    FillDefaultWave();
    UseTestWaveBackend(true);
    {
        TMusic music(nullptr, true);
        PlayNotesOn(music, 1);
        std::atomic<bool> running{true};
        const HWAVE out = music.WaveOut.Handle;
        const HWAVE in = music.WaveIn.Handle;
        std::thread driver([&] {
            const TStereoFrame sound[4] = {{100, -100}, {200, -200}, {300, -300}, {400, -400}};
            while (running) {
                CompleteTestWaveOut(out);
                FillTestWaveIn(in, sound, sizeof sound);
            }
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int32_t step = 0; step < 300 || (ClockOf(music) < 3000 && std::chrono::steady_clock::now() < deadline);
             ++step) {
            SendNote(music, 0, ekNoteOn, step);
            if (step % 40 == 0)
                music.Play();
            if (step % 90 == 0)
                music.Stop();
            SendNote(music, 0, ekNoteOff, step);
        }
        music.CloseDevices();
        running = false;
        driver.join();
        EXPECT_GE(music.Clock, 3000);
        EXPECT_EQ(TestWaveOpenDeviceCount(), 0u);
    }
    UseTestWaveBackend(false);
}

} // namespace
