/*
 * Tests MixSynths, which adds the frames of several synthesisers, scales them by the master Volume
 * and Pan, clamps to 16 bits and arranges the two sides by channel mode, and then tests the mixing
 * done by the engine's RenderBuffer. Every kernel from ForEachMixKernel runs against fixed cases
 * and against StraightforwardFrame, a 64-bit reference, on random inputs. The engine tests check
 * the frame counts RenderBuffer returns, that a track past the mixer table is rendered but not
 * heard, that every synthesiser's Ticks count each render, and that a looping section keeps
 * running on tracks on either side of the table's end.
 */
#include "music/music_audio_sum_tracks.h"
#include "tests/music/engine_audio_fixture.h"
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// One case: frame 0 of each input, the master settings, and the expected frame 0 of the mix.
struct MixCase {
    const char* name;
    std::vector<TStereoFrame> inputs; // frame 0 of each synthesiser
    int32_t volume;
    int32_t pan;
    int32_t channelMode;
    TStereoFrame expected;
};

TEST(Mixer, SumsScalesClampsAndArrangesTheSides)
{
    // Worked numbers: half volume gives 1001 x 64 / 128 = 500; pan 1024 gives the right gain 128 x
    // 2048 / 1024 = 256, so 15000 becomes 30000; pan 2048 gives the left gain -128, floored at 0,
    // and the right 384, so 1000 becomes 3000; the mean (-3 + 0) / 2 truncates to -1.
    const MixCase cases[] = {
        {"two loud ones clamp", {{30000, 30000}, {30000, 30000}}, 128, 0, 0, {32767, 32767}},
        {"plain sum", {{20000, 20000}, {-30000, -30000}}, 128, 0, 0, {-10000, -10000}},
        {"low clamp", {{-30000, -1}, {-30000, -1}}, 128, 0, 0, {-32768, -2}},
        {"volume 0", {{20000, 5}, {1000, -7}}, 0, 0, 0, {0, 0}},
        {"half volume", {{1001, -1001}}, 64, 0, 0, {500, -500}},
        {"negative volume is silence", {{1000, 1000}}, -128, 0, 0, {0, 0}},
        {"pan 1024", {{10000, 10000}, {5000, 5000}}, 128, 1024, 0, {0, 30000}},
        {"pan 1024 clamps", {{10000, 10000}, {10000, 10000}}, 128, 1024, 0, {0, 32767}},
        {"pan -1024", {{10000, 3000}}, 128, -1024, 0, {20000, 0}},
        {"pan beyond the right", {{1000, 1000}}, 128, 2048, 0, {0, 3000}},
        {"mode 1 swaps", {{100, -200}}, 128, 0, 1, {-200, 100}},
        {"mode 2 is the mean", {{-3, 0}}, 128, 0, 2, {-1, -1}},
        {"mode -1 is the mean", {{-3, 0}}, 128, 0, -1, {-1, -1}},
        {"mean of clamped sides", {{30000, 30000}, {30000, -30000}}, 128, 0, 2, {16383, 16383}},
        {"no synthesiser", {}, 128, 0, 0, {0, 0}},
    };
    ForEachMixKernel([&cases](const TMixKernel& kernel) {
        for (const MixCase& c : cases) {
            SCOPED_TRACE(std::string(kernel.Name) + ": " + c.name);
            std::vector<std::unique_ptr<TSynth>> synths;
            std::vector<const TSynth*> entries;
            for (const TStereoFrame& input : c.inputs) {
                synths.push_back(std::make_unique<TSynth>());
                synths.back()->Output[0] = input;
                // Frame 1 gets a small value so the second mixed frame has input too; only frame 2
                // must stay untouched.
                synths.back()->Output[1] = {1, 1};
                entries.push_back(synths.back().get());
            }
            TSynthParams master{};
            master.Volume = c.volume;
            master.Pan = c.pan;
            // Frames 0 and 1 are mixed; frame 2 keeps 99 to show the mix stops at Frames.
            TStereoFrame buffer[3] = {{11, 11}, {11, 11}, {99, 99}};
            MixSynths(entries.data(), static_cast<int32_t>(entries.size()), master, c.channelMode, buffer, 2);
            EXPECT_EQ(buffer[0].Left, c.expected.Left);
            EXPECT_EQ(buffer[0].Right, c.expected.Right);
            EXPECT_EQ(buffer[2].Left, 99) << "nothing written past Frames";
        }
    });
}

// The mix as written out: 64-bit sums, products and clamps, frame by frame.
TStereoFrame StraightforwardFrame(const std::vector<const TSynth*>& entries, int32_t f, const TSynthParams& master,
                                  int32_t channelMode)
{
    int64_t sumL = 0;
    int64_t sumR = 0;
    for (const TSynth* synth : entries) {
        sumL += synth->Output[f].Left;
        sumR += synth->Output[f].Right;
    }
    const auto gain = [&master](int64_t towards) {
        // The product is taken in 64 bits and cut to its low 32, like wrapping int32 arithmetic; a
        // gain that is negative after dividing by 1024 counts as 0.
        const auto product = static_cast<int32_t>(static_cast<uint32_t>(int64_t{master.Volume} * towards));
        return std::max(product / 1024, 0);
    };
    // Left uses 1024 - Pan and right 1024 + Pan; at Pan 0 and Volume 128 both gains are 128, and
    // the sums pass through before the clamp.
    const auto left = static_cast<int16_t>(std::clamp<int64_t>(sumL * gain(1024 - master.Pan) / 128, -32768, 32767));
    const auto right = static_cast<int16_t>(std::clamp<int64_t>(sumR * gain(1024 + master.Pan) / 128, -32768, 32767));
    if (channelMode == 0)
        return {left, right};
    if (channelMode == 1)
        return {right, left};
    // Every mode other than 0 and 1 takes the mean, truncated toward zero.
    const auto mean = static_cast<int16_t>((left + right) / 2);
    return {mean, mean};
}

TEST(Mixer, EveryKernelMixesLikeTheStraightforwardSum)
{
    // A fixed seed keeps every run on the same inputs.
    std::mt19937 random(1023);
    const auto pick = [&random](std::initializer_list<int32_t> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)];
    };
    std::vector<std::unique_ptr<TSynth>> synths(MixTableSize);
    for (auto& synth : synths)
        synth = std::make_unique<TSynth>();
    ForEachMixKernel([&](const TMixKernel& kernel) {
        for (int32_t attempt = 0; attempt < 200; ++attempt) {
            // A full table of loud entries reaches the largest sums.
            const int32_t count = pick({0, 1, 2, 9, 17, MixTableSize});
            // 600 is more than a synthesiser's block holds, so only the stored frames are mixed
            // and compared.
            const int32_t frames = pick({0, 1, 7, 80, 441, 480, 600});
            const int32_t stored = std::clamp(frames, 0, MaxFramesPerBuffer);
            const int16_t loud = static_cast<int16_t>(pick({-32768, 32767}));
            std::vector<const TSynth*> entries;
            uint32_t noise = random();
            for (int32_t e = 0; e < count; ++e) {
                for (int32_t f = 0; f < stored; ++f) {
                    // A linear congruential step: its high half gives the ordinary value, and
                    // where bit 8 or 9 is set, about three frames in four, the left side takes the
                    // loud extreme instead.
                    noise = noise * 1664525u + 1013904223u;
                    const auto other = static_cast<int16_t>(noise >> 16);
                    synths[e]->Output[f] = {(noise & 0x300) != 0 ? loud : other, other};
                }
                entries.push_back(synths[e].get());
            }
            TSynthParams master{};
            master.Volume = pick({128, 128, 0, 64, 129, 1000, -5});
            master.Pan = pick({0, 0, 1, -1, 512, 1024, -3000});
            const int32_t channelMode = pick({0, 0, 1, 2, -1});
            // One frame more than a block, filled with 11, to catch any write past the mixed
            // frames.
            std::vector<TStereoFrame> buffer(MaxFramesPerBuffer + 1, TStereoFrame{11, 11});
            MixSynths(entries.data(), count, master, channelMode, buffer.data(), frames);
            for (int32_t f = 0; f < stored; ++f) {
                const TStereoFrame expected = StraightforwardFrame(entries, f, master, channelMode);
                ASSERT_EQ(buffer[f].Left, expected.Left) << kernel.Name << ": frame " << f << " of " << frames;
                ASSERT_EQ(buffer[f].Right, expected.Right) << kernel.Name << ": frame " << f << " of " << frames;
            }
            // When frames is 0, buffer[0] itself must stay untouched.
            ASSERT_EQ(buffer[stored].Left, 11) << "nothing written past Frames";
        }
    });
}

TEST(Mixer, GainsWrapAs32BitArithmeticWithoutFaulting)
{
    TSynth synth{};
    synth.Output[0] = {100, 100};
    const TSynth* entries[] = {&synth};
    TSynthParams master{};
    // Extreme Volume and Pan push both products past 32 bits.
    master.Volume = 0x7FFFFFFF;
    master.Pan = -0x7FFFFFFF;
    TStereoFrame buffer[1] = {};
    MixSynths(entries, 1, master, 0, buffer, 1);
    // Left: V x (1024 + 0x7FFFFFFF) wraps to a negative gain; right: V x (1024 - 0x7FFFFFFF) likewise.
    EXPECT_EQ(buffer[0].Left, 0);
    EXPECT_EQ(buffer[0].Right, 0);
}

// ---- through the engine ----

TEST_F(EngineAudio, RenderBufferMixesEveryTrackAndTheMasterOnce)
{
    // An engine built without devices, given one more track.
    music = std::make_unique<TMusic>(nullptr, false);
    music->Tracks->AddItem(1);
    TStereoFrame buffer[MaxFramesPerBuffer + 1] = {};
    // Frame 80 lies past the request and must keep 77.
    buffer[80] = {77, 77};
    music->ChannelMode = 1;
    EXPECT_EQ(music->RenderBuffer(buffer, 80), 80);
    for (int32_t f = 0; f < 80; ++f)
        ASSERT_EQ(buffer[f].Left | buffer[f].Right, 0) << "no voice sounds: silence, frame " << f;
    EXPECT_EQ(buffer[80].Left, 77);
    // Asking for more than a block returns only MaxFramesPerBuffer frames, and the frame after
    // them keeps its zero start.
    EXPECT_EQ(music->RenderBuffer(buffer, MaxFramesPerBuffer + 100), MaxFramesPerBuffer)
        << "a synthesiser's block holds 480 frames";
    EXPECT_EQ(buffer[MaxFramesPerBuffer].Left, 0);
}

TEST_F(EngineAudio, TracksBeyondTheMixerTableAreRenderedButNotHeard)
{
    music = std::make_unique<TMusic>(nullptr, false);
    while (music->Tracks->CountOf(-1) < MaxMixedTracks + 2)
        music->Tracks->AddItem(music->Tracks->CountOf(-1));
    // A constant wave of 1000 that loops over all 100 frames, so the voice keeps sounding.
    TTestWave wave(100, [](int32_t) { return int16_t{1000}; });
    for (int32_t index : {MaxMixedTracks - 1, MaxMixedTracks}) {
        TSynth& synth = music->Tracks->Items(index)->Synth;
        AddVoice(synth, {.LoopMode = 2, .LoopStart = 0, .LoopEnd = 100, .Wave = &wave.Wave});
        // Set beforehand, so reading 1000 later proves the render wrote the frame.
        synth.Output[0] = {-5, -5};
    }
    TStereoFrame buffer[80] = {};
    music->RenderBuffer(buffer, 80);
    EXPECT_EQ(music->Tracks->Items(MaxMixedTracks - 1)->Synth.Output[0].Left, 1000);
    EXPECT_EQ(music->Tracks->Items(MaxMixedTracks)->Synth.Output[0].Left, 1000) << "rendered";
    // Two sounding tracks would add up to 2000, so 1000 shows the track past the table is left out
    // of the mix.
    EXPECT_EQ(buffer[0].Left, 1000) << "only the last mixed track is heard";
}

// The decay and effect steps go by the synthesiser's Ticks, so a track that
// is silent now still counts every render.
TEST_F(EngineAudio, EveryTrackCountsEveryRenderWhetherItSoundsOrNot)
{
    constexpr int32_t Renders = 5;
    music = std::make_unique<TMusic>(nullptr, false);
    while (music->Tracks->CountOf(-1) < 3)
        music->Tracks->AddItem(music->Tracks->CountOf(-1));
    TTestWave wave(100, [](int32_t) { return int16_t{1000}; });
    // Only track 1 gets a voice, so tracks 0 and 2 show that silent tracks count renders too.
    AddVoice(music->Tracks->Items(1)->Synth, {.LoopMode = 2, .LoopStart = 0, .LoopEnd = 100, .Wave = &wave.Wave});
    std::vector<int32_t> before;
    for (int32_t i = 0; i < music->Tracks->CountOf(-1); ++i)
        before.push_back(music->Tracks->Items(i)->Synth.Ticks);
    const int32_t masterBefore = music->MasterSynth.Ticks;
    TStereoFrame buffer[80] = {};
    for (int32_t render = 0; render < Renders; ++render)
        music->RenderBuffer(buffer, 80);
    for (int32_t i = 0; i < music->Tracks->CountOf(-1); ++i)
        EXPECT_EQ(music->Tracks->Items(i)->Synth.Ticks - before[i], Renders)
            << "track " << i << (music->Tracks->Items(i)->Synth.VoiceCount > 0 ? ", sounding" : ", silent");
    EXPECT_EQ(music->MasterSynth.Ticks - masterBefore, Renders);
}

// A looping queued section whose one track plays a short note: the section
// starts again once the note's voice has died away, wherever the track stands.
TEST_F(EngineAudio, ALoopingSectionGoesOnWithATrackBeyondTheMixerTable)
{
    // The last track inside the mixer table and the first one outside it.
    for (int32_t index : {MaxMixedTracks - 1, MaxMixedTracks}) {
        SCOPED_TRACE(index);
        music = std::make_unique<TMusic>(nullptr, false);
        TTracks& tracks = *music->Tracks;
        while (tracks.CountOf(-1) < MaxMixedTracks + 2)
            tracks.AddItem(1000);
        const int32_t instrument = music->Instruments->AddItem(1);
        music->Instruments->Items(instrument)->FixedPitch = 1;
        TTrack& track = *tracks.Items(index);
        track.Id = 7;
        track.Kind = tkNotes;
        track.InstrumentIndex = instrument;
        track.SustainMode = 0; // a released note is damped: it dies away in a few dozen steps
        track.AddEvent(ekNoteOn, 1, 60, 100, 0, 50);
        // A section over the track with Id 7, set to mode 1 and looping, then queued to run.
        tracks.SetSection(7, -1, "Loop");
        TSection& section = *tracks.FindSection(7);
        section.Mode = 1;
        section.Loop = 1;
        tracks.QueueSection(0, &section);
        TStereoFrame buffer[80];
        int32_t restarts = 0;
        int32_t lastStart = -1;
        for (int32_t step = 0; step < 200; ++step) {
            // The clock moves 10 per render so that the sequencer advances.
            music->Clock += 10;
            music->RenderBuffer(buffer, 80);
            // A changed StartTime marks a start of the section; lastStart begins at -1, so the
            // first start counts as well, and more than two means it has restarted.
            if (track.StartTime != lastStart) {
                ++restarts;
                lastStart = track.StartTime;
            }
        }
        EXPECT_GT(restarts, 2) << "the section keeps looping";
    }
}

} // namespace
