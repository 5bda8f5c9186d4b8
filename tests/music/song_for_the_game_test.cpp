// The song the game ships, resources/Sound.Music, checked for what the game relies on: its first two
// tracks sound the game's effect notes and engine hum, and the rest is music in one looping song
// section that plays without gaps and starts over when the game plays it again.
#include "music/format/checked_load.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/lcl/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int32_t kGameId = 0;
constexpr int32_t kHeld = -1;

// Loudness of a stretch of frames: the largest magnitude on either side.
int32_t PeakOf(const TStereoFrame* frames, int32_t count)
{
    int32_t peak = 0;
    for (int32_t i = 0; i < count; ++i)
        peak = std::max({peak, std::abs(int32_t{frames[i].Left}), std::abs(int32_t{frames[i].Right})});
    return peak;
}

class SongForTheGame : public ::testing::TestWithParam<uint16_t> {
protected:
    void SetUp() override
    {
        SampleRate = GetParam();
        FramesPerBuffer = SampleRate / BuffersPerSecond;
        FillDefaultWave();
        music_ = std::make_unique<TMusic>(nullptr, false);
        TFileStream stream(ZANDROVEL_SOURCE_DIR "/resources/Sound.Music", fmOpenRead | fmShareDenyWrite);
        ASSERT_TRUE(LoadStoredObject(*music_, stream));
    }

    void TearDown() override
    {
        music_.reset();
        SampleRate = DefaultSampleRate;
        FramesPerBuffer = DefaultSampleRate / BuffersPerSecond;
        FillDefaultWave();
    }

    TTrack& Track(int32_t index) { return *music_->Tracks->Items(index); }
    int32_t TrackCount() const { return music_->Tracks->CountOf(-1); }

    // One 10 ms step of a track's synthesiser; returns the step's peak.
    int32_t RenderTrack(TTrack& track)
    {
        track.Synth.Render(FramesPerBuffer);
        return PeakOf(track.Synth.Output, FramesPerBuffer);
    }

    std::unique_ptr<TMusic> music_;
};

TEST_P(SongForTheGame, KeepsItsFirstTwoTracksForTheGame)
{
    ASSERT_GE(TrackCount(), 3);
    for (const int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(Track(index).EventCount(), 0);
        EXPECT_EQ(music_->Tracks->FindSection(Track(index).Id), nullptr) << "the sequencer would play it";
        EXPECT_EQ(Track(index).Kind, tkNotes);
    }
}

TEST_P(SongForTheGame, PlaysItsMusicInOneLoopingSongSection)
{
    ASSERT_EQ(music_->Tracks->SectionCount, 1);
    const TSection& song = music_->Tracks->Sections[0];
    EXPECT_EQ(song.Mode, 0);
    EXPECT_TRUE(song.Loop);
    int32_t musicTracks = 0;
    for (int32_t index = 2; index < TrackCount(); ++index) {
        EXPECT_EQ(Track(index).Id, song.Id) << "track " << index;
        musicTracks += Track(index).EventCount() > 0;
    }
    EXPECT_GE(musicTracks, 3);
    const int32_t length = music_->Tracks->SongLength(-1);
    EXPECT_GE(length, 50000);
    EXPECT_LE(length, 70000);
    if (song.FixedLength) {
        EXPECT_EQ(song.Length, length);
    }
}

// A note-on without a positive duration would never be played or never end; a note far from every
// sampled key of its instrument would play a sample shifted out of shape.
TEST_P(SongForTheGame, EveryNoteHasALengthAndASampleNearby)
{
    for (int32_t index = 2; index < TrackCount(); ++index) {
        TTrack& track = Track(index);
        const TInstrument& instrument = *music_->Instruments->Items(track.InstrumentIndex);
        for (const auto& event : track.Events) {
            if (event->Kind != ekNoteOn)
                continue;
            SCOPED_TRACE("track " + std::to_string(index) + " note " + std::to_string(event->Pitch) + " at " +
                         std::to_string(event->Time));
            EXPECT_GT(event->Duration, 0);
            int32_t distance = KeyCount;
            for (int32_t key = 0; key < KeyCount; ++key)
                if (instrument.Slots[key].Wave.Data)
                    distance = std::min(distance, std::abs(event->Pitch - key));
            EXPECT_LE(distance, 12);
        }
    }
}

struct EffectNote {
    const char* Name;
    int32_t Octave;
    int32_t Velocity;
};

// The laser and the two explosions are released at once, so they must sound after the release and then
// fade out by themselves, every one of the six pitches the game draws.
TEST_P(SongForTheGame, EffectNotesSoundAfterTheirReleaseAndFadeOut)
{
    const EffectNote notes[] = {{"laser", 5, 256}, {"enemy 1 hit", 6, 512}, {"enemy 2 hit", 6, 384}};
    TTrack& effects = Track(0);
    for (const EffectNote& note : notes) {
        for (int32_t pitch = 0; pitch < 6; ++pitch) {
            SCOPED_TRACE(std::string(note.Name) + " pitch " + std::to_string(pitch));
            effects.DoEvent(ekNoteOn, kGameId, pitch, note.Octave, note.Velocity, kHeld);
            effects.DoEvent(ekNoteOff, kGameId, -1, 0, -1, kHeld);
            int32_t loudest = 0;
            for (int32_t step = 0; step < 5; ++step)
                loudest = std::max(loudest, RenderTrack(effects));
            EXPECT_GT(loudest, 3000);
            EXPECT_LT(loudest, 32767);
            for (int32_t step = 0; step < 150 && effects.Synth.VoiceCount > 0; ++step)
                RenderTrack(effects);
            EXPECT_EQ(effects.Synth.VoiceCount, 0) << "still sounding after 1.5 s";
        }
    }
}

struct EngineSetting {
    int32_t Volume;
    int32_t Pan;
    int32_t Detune;
};

// The game renews the hum every third step with the craft's volume, pan and detune: it must sound
// without a silent buffer over the whole range, never clip, and stop soon after its last release.
TEST_P(SongForTheGame, EngineHumHoldsOverTheGamesRange)
{
    const EngineSetting settings[] = {{32, 0, 0}, {200, 150, 700}, {375, -150, 1500}, {375, 150, 0}};
    TTrack& engine = Track(1);
    for (const EngineSetting& setting : settings) {
        SCOPED_TRACE("volume " + std::to_string(setting.Volume) + " pan " + std::to_string(setting.Pan) + " detune " +
                     std::to_string(setting.Detune));
        int32_t quietest = 32767, loudest = 0;
        for (int32_t step = 0; step < 150; ++step) {
            // A held note for a second, then renewals every 40 ms.
            if (step == 0 || (step > 100 && step % 4 == 0)) {
                engine.DoEvent(ekNoteOff, kGameId, -1, 0, -1, kHeld);
                engine.Synth.Params.Volume = setting.Volume;
                engine.Synth.Params.Pan = setting.Pan;
                engine.Synth.Params.Detune = setting.Detune;
                engine.DoEvent(ekNoteOn, kGameId, 0, 3, 512, kHeld);
            }
            const int32_t peak = RenderTrack(engine);
            if (step > 0) {
                quietest = std::min(quietest, peak);
                loudest = std::max(loudest, peak);
            }
        }
        EXPECT_GT(quietest, 100) << "a silent buffer";
        EXPECT_LT(loudest, 32767);
        engine.DoEvent(ekNoteOff, kGameId, -1, 0, -1, kHeld);
        for (int32_t step = 0; step < 50 && engine.Synth.VoiceCount > 0; ++step)
            RenderTrack(engine);
        EXPECT_EQ(engine.Synth.VoiceCount, 0) << "still sounding 0.5 s after the release";
    }
}

// Played as the game plays it, started again at most one game step after it ends: the music has no
// silent stretch, does not clip, and comes round again.
TEST_P(SongForTheGame, PlaysWithoutGapsAndComesRoundAgain)
{
    constexpr int32_t kBuffersPerStep = 4;
    constexpr int32_t kWindow = 10; // buffers, 100 ms
    std::vector<TStereoFrame> buffer(MaxFramesPerBuffer);
    const int32_t length = music_->Tracks->SongLength(-1);
    const int32_t buffers = (length + 5000) / 10;
    int32_t restarts = 0, windowPeak = 0, quietest = 32767, loudest = 0, quietAt = 0;
    for (int32_t index = 0; index < buffers; ++index) {
        if (index % kBuffersPerStep == 0 && !music_->IsActive()) {
            music_->Play();
            ++restarts;
        }
        const std::lock_guard lock(EngineLock);
        music_->Clock += 10;
        music_->RenderBuffer(buffer.data(), FramesPerBuffer);
        const int32_t peak = PeakOf(buffer.data(), FramesPerBuffer);
        windowPeak = std::max(windowPeak, peak);
        loudest = std::max(loudest, peak);
        if (index % kWindow == kWindow - 1) {
            if (windowPeak < quietest) {
                quietest = windowPeak;
                quietAt = index * 10;
            }
            windowPeak = 0;
        }
    }
    EXPECT_EQ(restarts, 2) << "the song should end once in " << buffers * 10 << " ms";
    EXPECT_GT(quietest, 300) << "a silent 100 ms at " << quietAt << " ms";
    EXPECT_LT(loudest, 32767);
}

INSTANTIATE_TEST_SUITE_P(Rates, SongForTheGame, ::testing::Values(uint16_t{8000}, uint16_t{44100}),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

} // namespace
