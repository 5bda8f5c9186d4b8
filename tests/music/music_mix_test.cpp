#include "music/music_audio_mix.h"
#include "tests/music/engine_audio_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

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
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<TSynth>> synths;
        std::vector<const TSynth*> entries;
        for (const TStereoFrame& input : c.inputs) {
            synths.push_back(std::make_unique<TSynth>());
            synths.back()->Output[0] = input;
            synths.back()->Output[1] = {1, 1};
            entries.push_back(synths.back().get());
        }
        TSynthParams master{};
        master.Volume = c.volume;
        master.Pan = c.pan;
        TStereoFrame buffer[3] = {{11, 11}, {11, 11}, {99, 99}};
        MixSynths(entries.data(), static_cast<int32_t>(entries.size()), master, c.channelMode, buffer, 2);
        EXPECT_EQ(buffer[0].Left, c.expected.Left);
        EXPECT_EQ(buffer[0].Right, c.expected.Right);
        EXPECT_EQ(buffer[2].Left, 99) << "nothing written past Frames";
    }
}

TEST(Mixer, GainsWrapAs32BitArithmeticWithoutFaulting)
{
    TSynth synth{};
    synth.Output[0] = {100, 100};
    const TSynth* entries[] = {&synth};
    TSynthParams master{};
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
    music = std::make_unique<TMusic>(nullptr, false);
    music->Tracks->AddItem(1);
    TStereoFrame buffer[MaxFramesPerBuffer + 1] = {};
    buffer[80] = {77, 77};
    music->ChannelMode = 1;
    EXPECT_EQ(music->RenderBuffer(buffer, 80), 80);
    for (int32_t f = 0; f < 80; ++f)
        ASSERT_EQ(buffer[f].Left | buffer[f].Right, 0) << "no voice sounds: silence, frame " << f;
    EXPECT_EQ(buffer[80].Left, 77);
    EXPECT_EQ(music->RenderBuffer(buffer, MaxFramesPerBuffer + 100), MaxFramesPerBuffer)
        << "a synthesiser's block holds 480 frames";
    EXPECT_EQ(buffer[MaxFramesPerBuffer].Left, 0);
}

TEST_F(EngineAudio, TracksBeyondTheMixerTableAreNeitherRenderedNorHeard)
{
    music = std::make_unique<TMusic>(nullptr, false);
    while (music->Tracks->CountOf(-1) < MaxMixedTracks + 2)
        music->Tracks->AddItem(music->Tracks->CountOf(-1));
    TSynth& lastMixed = music->Tracks->Items(MaxMixedTracks - 1)->Synth;
    TSynth& beyond = music->Tracks->Items(MaxMixedTracks)->Synth;
    lastMixed.Output[0] = {1000, 1000};
    beyond.Output[0] = {2000, 2000};
    TStereoFrame buffer[80] = {};
    music->RenderBuffer(buffer, 80);
    EXPECT_EQ(lastMixed.Output[0].Left, 0) << "rendered afresh";
    EXPECT_EQ(beyond.Output[0].Left, 2000) << "not rendered";
    EXPECT_EQ(buffer[0].Left, 0) << "not heard";
}

} // namespace
