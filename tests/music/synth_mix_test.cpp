/*
 * Tests how TSynth::Render turns voices into the stereo Output block: which source frames each
 * voice reads at a given rate, how loop settings and the end of the data stop or wrap the read
 * position, how gains scale each voice before the sum is clipped, and which frames a render leaves
 * alone. The ramp waves give every source frame its own pair of left and right values, so
 * FramesHeard can read the output back as a list of frame numbers. Each case builds a fresh synth
 * with MakeSynth and adds voices with AddVoice. It then checks Output, the voice table and
 * Position after one or more renders.
 */
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// So slow that gains of 768 lose nothing in a step.
constexpr int32_t NoDecay = 2000000000;

// Distinct, signed content: frame k is 100 k on the left and -100 k - 1 on the right.
int16_t RampLeft(int32_t k)
{
    // The ramp waves in this file hold at most 100 frames, so 100 k stays below 10000 and the cast
    // to int16_t keeps the value.
    return static_cast<int16_t>(100 * k);
}

int16_t RampRight(int32_t k)
{
    // The extra -1 makes frame 0 come out as 0 and -1 rather than 0 and 0, so FramesHeard does not
    // take it for silence.
    return static_cast<int16_t>(-100 * k - 1);
}

// Covers the whole Output block, including frames past the count a render is given, so a test can
// see which frames Render wrote.
void FillOutput(TSynth& synth, int16_t value)
{
    for (TStereoFrame& frame : synth.Output) {
        frame = {value, value};
    }
}

// The source frames a ramp voice at unity gain put into Output frames 0..count-1 (-1: silent).
std::vector<int32_t> FramesHeard(const TSynth& synth, int32_t count)
{
    std::vector<int32_t> frames;
    for (int32_t f = 0; f < count; ++f) {
        // Out.Left / 100 undoes RampLeft: frame 37 arrives as 3700 and -3701 and is read as 37.
        // The right side is checked against the ramp's pairing, so swapped or mismatched sides
        // fail the test.
        const TStereoFrame out = synth.Output[f];
        if (out.Left == 0 && out.Right == 0) {
            frames.push_back(-1);
        } else {
            EXPECT_EQ(out.Right, -out.Left - 1) << "frame " << f;
            frames.push_back(out.Left / 100);
        }
    }
    return frames;
}

// Both ends are included, so Range(0, 79) has 80 entries; a first above last gives an empty list.
std::vector<int32_t> Range(int32_t first, int32_t last)
{
    std::vector<int32_t> frames;
    for (int32_t k = first; k <= last; ++k) {
        frames.push_back(k);
    }
    return frames;
}

std::vector<int32_t> Repeated(const std::vector<int32_t>& part, int32_t times)
{
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < times; ++i) {
        frames.insert(frames.end(), part.begin(), part.end());
    }
    return frames;
}

// A is taken by value so the result can be built in it and returned.
std::vector<int32_t> Concat(std::vector<int32_t> a, const std::vector<int32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SynthMix, AHundredFrameSampleOverEightyFrameBuffers)
{
    TTestWave ramp(100, RampLeft, RampRight);
    auto synth = MakeSynth();
    AddVoice(*synth, {.Wave = &ramp.Wave});
    synth->Render(80);
    EXPECT_EQ(FramesHeard(*synth, 80), Range(0, 79));
    // Position counts UnityRate units per source frame, so 80 frames at the default rate leave it
    // at 80 * UnityRate.
    EXPECT_EQ(synth->Voices[0].Position, 80 * UnityRate);

    synth->Render(80);
    // The second render reads the last 20 frames, 80..99, and writes silence into the other 60
    // frames of the block.
    EXPECT_EQ(FramesHeard(*synth, 80), Concat(Range(80, 99), std::vector<int32_t>(60, -1)));
    EXPECT_EQ(synth->Voices[0].GainL, 0);
    EXPECT_EQ(synth->Voices[0].GainR, 0);
    EXPECT_EQ(synth->Voices[0].Position, 100 * UnityRate) << "the position stops at the end";
    // A voice that reached the end keeps its place in the table, with both gains at 0, until the
    // next render removes it.
    EXPECT_EQ(synth->VoiceCount, 1);

    synth->Render(80);
    EXPECT_EQ(synth->VoiceCount, 0);
    EXPECT_EQ(FramesHeard(*synth, 80), std::vector<int32_t>(80, -1));
}

TEST(SynthMix, LoopsJumpToExactlyTheLoopStart)
{
    struct Case {
        std::string Name;
        TVoiceSetup Voice;
        bool Release;
        std::vector<int32_t> Heard;
    };
    TTestWave ramp(40, RampLeft, RampRight);
    // Rate 1.5: frames 0, 1, 3, 4, 6, ... 18, 19; at 21 the jump to 10 drops the fraction.
    const std::vector<int32_t> firstPass = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19};
    // From exactly 10.0 the loop reads 10, 11.5, 13, 14.5, 16, 17.5 and 19. Then 20.5 passes
    // LoopEnd 20 and the position goes back to 10.0, so every pass reads the same seven frames.
    const std::vector<int32_t> loopPass = {10, 11, 13, 14, 16, 17, 19};
    const std::vector<int32_t> looped = Concat(Concat(firstPass, loopPass), loopPass);
    // Without the loop the reads go on to 39. The 28th read, at 40.5, lies past the 40-frame data
    // and is silent, so both lists have 28 entries.
    const std::vector<int32_t> straight = {0,  1,  3,  4,  6,  7,  9,  10, 12, 13, 15, 16, 18, 19,
                                           21, 22, 24, 25, 27, 28, 30, 31, 33, 34, 36, 37, 39, -1};
    // A case a row or two, read as a table.
    // clang-format off
    const std::vector<Case> cases = {
        {"mode 2", {.Rate = 3072, .LoopMode = 2, .LoopStart = 10, .LoopEnd = 20}, false, looped},
        {"mode 2 released", {.Rate = 3072, .LoopMode = 2, .LoopStart = 10, .LoopEnd = 20, .SustainMode = 1}, true,
         looped},
        {"mode 1 held", {.Rate = 3072, .LoopMode = 1, .LoopStart = 10, .LoopEnd = 20}, false, looped},
        {"mode 1 released", {.Rate = 3072, .LoopMode = 1, .LoopStart = 10, .LoopEnd = 20, .SustainMode = 1}, true,
         straight},
        {"mode 1 percussive", {.Rate = 3072, .Percussive = true, .LoopMode = 1, .LoopStart = 10, .LoopEnd = 20},
         false, straight},
        {"mode 0", {.Rate = 3072, .LoopMode = 0, .LoopStart = 10, .LoopEnd = 20}, false, straight},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The rows expect mode 2 to loop whether or not the note is released, mode 1 to loop only
        // while the note is held and not percussive, and mode 0 never to loop.
        auto synth = MakeSynth();
        TVoiceSetup setup = c.Voice;
        setup.Wave = &ramp.Wave;
        // Released voices are damped in the render's step. NoDecay keeps their gains at unity
        // through it, so FramesHeard can still read frame numbers.
        setup.Decay = NoDecay;
        AddVoice(*synth, setup);
        if (c.Release) {
            synth->NoteOff(setup.Id);
        }
        // Renders exactly as many frames as the row expects, one entry per output frame.
        synth->Render(static_cast<int32_t>(c.Heard.size()));
        EXPECT_EQ(FramesHeard(*synth, static_cast<int32_t>(c.Heard.size())), c.Heard) << c.Name;
    }
}

TEST(SynthMix, LoopModeOnePlaysOnToTheEndOnceReleased)
{
    TTestWave ramp(40, RampLeft, RampRight);
    auto synth = MakeSynth();
    AddVoice(*synth,
             {.Decay = NoDecay, .LoopMode = 1, .LoopStart = 5, .LoopEnd = 15, .SustainMode = 1, .Wave = &ramp.Wave});
    synth->Render(20);
    // Twenty frames read 0..14, jump at 15 back to LoopStart 5 and read 5..9, which leaves the
    // position at frame 10.
    EXPECT_EQ(synth->Voices[0].Position, 10 * UnityRate);
    synth->NoteOff(1);
    // Once released, mode 1 no longer loops. Frames 10..39 play, the position stops at the
    // 40-frame end and the gains drop to 0, while the voice is still in the table.
    synth->Render(40);
    ASSERT_EQ(synth->VoiceCount, 1);
    EXPECT_EQ(synth->Voices[0].Position, 40 * UnityRate);
    EXPECT_EQ(synth->Voices[0].GainL, 0);
}

TEST(SynthMix, GainsScaleBeforeTheSumsAreAdded)
{
    struct Case {
        std::string Name;
        std::vector<std::pair<int16_t, int32_t>> Voices; // sample, gain on both sides
        int16_t Out;
    };
    // Each voice's sample times its gain is divided by 768 on its own, truncating toward zero, and
    // the sum is clipped to int16_t. In the last row, -32768 x 1000000 / 768 gives -42666666 and
    // 32767 x 1000000 / 768 gives 42665364. With 2000 from the third voice, the output is 698.
    const std::vector<Case> cases = {
        {"unity", {{1234, 768}}, 1234},
        {"truncation toward zero", {{-1000, 100}}, -130},
        {"each product divided before the addition", {{1, 767}, {1, 767}}, 0},
        {"clipped high", {{30000, 768}, {30000, 768}}, 32767},
        {"clipped low", {{-20000, 768}, {-20000, 768}}, -32768},
        {"exactly the limits", {{32767, 768}}, 32767},
        // The products overflow 32 bits; wide arithmetic keeps them exact, so they cancel.
        {"gains beyond 65535", {{30000, 100000}, {-30000, 100000}, {1000, 768}}, 1000},
        {"the largest narrow gain", {{-32768, 65535}, {32767, 65535}, {2, 768}}, -2796160 + 2796074 + 2},
        {"wide and narrow voices summed",
         {{-32768, 1000000}, {32767, 1000000}, {2000, 768}},
         -42666666 + 42665364 + 2000},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        // Voices keep a pointer into each wave, so the waves live behind unique_ptr and keep their
        // addresses while the vector grows.
        std::vector<std::unique_ptr<TTestWave>> waves;
        for (const auto& [sample, gain] : c.Voices) {
            waves.push_back(std::make_unique<TTestWave>(10, [sample = sample](int32_t) { return sample; }));
            AddVoice(*synth, {.GainL = gain, .GainR = gain, .Wave = &waves.back()->Wave});
        }
        // Every source frame holds the same sample, so all four output frames must equal Out on
        // both sides.
        synth->Render(4);
        for (int32_t f = 0; f < 4; ++f) {
            EXPECT_EQ(synth->Output[f].Left, c.Out) << c.Name << ", frame " << f;
            EXPECT_EQ(synth->Output[f].Right, c.Out) << c.Name << ", frame " << f;
        }
    }
}

TEST(SynthMix, AFullTableOfLoudVoicesClips)
{
    // Each voice gives -32768 x 65535 / 768 = -2796160. The sum over a full table lies far below
    // the int16_t range and must clip to -32768.
    TTestWave low(10, [](int32_t) { return int16_t{-32768}; });
    auto synth = MakeSynth();
    for (int32_t i = 0; i < MaxVoices; ++i) {
        AddVoice(*synth, {.Id = i, .GainL = 65535, .GainR = 65535, .Wave = &low.Wave});
    }
    synth->Render(5);
    EXPECT_EQ(synth->Output[4].Left, -32768);
    EXPECT_EQ(synth->Output[4].Right, -32768);
}

TEST(SynthMix, FramesBeyondFrameCountKeepTheirContent)
{
    struct Case {
        int32_t FrameCount;
        int32_t Written;
    };
    TTestWave ramp(1000, [](int32_t) { return int16_t{7}; });
    // The rows expect the frame count clamped to 0..480: 481 and 100000 write 480 frames, while 0
    // and -5 write none. Later frames keep the -9 that FillOutput put there.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{80, 80}, Case{441, 441}, Case{480, 480}, Case{481, 480},
                         Case{100000, 480}, Case{-5, 0}}) {
        auto synth = MakeSynth();
        // Remaining 100 lets the test see the step's countdown of 10 even when no frame is
        // rendered.
        AddVoice(*synth, {.Remaining = 100, .Wave = &ramp.Wave});
        FillOutput(*synth, -9);
        const TSynthParams params = synth->Params;
        synth->Render(c.FrameCount);
        for (int32_t f = 0; f < MaxFramesPerBuffer; ++f) {
            const int16_t expected = f < c.Written ? 7 : -9;
            ASSERT_EQ(synth->Output[f].Left, expected) << "FrameCount " << c.FrameCount << ", frame " << f;
            ASSERT_EQ(synth->Output[f].Right, expected) << "FrameCount " << c.FrameCount << ", frame " << f;
        }
        // The position moves only over the frames written, while Remaining drops by 10 and Ticks
        // reaches 1 in every row. A render's step therefore runs whatever the frame count, and
        // Params must come out byte for byte unchanged.
        EXPECT_EQ(synth->Voices[0].Position, c.Written * UnityRate) << "FrameCount " << c.FrameCount;
        EXPECT_EQ(std::memcmp(&params, &synth->Params, sizeof params), 0) << "FrameCount " << c.FrameCount;
        EXPECT_EQ(synth->Voices[0].Remaining, 90) << "the step runs whatever the FrameCount";
        EXPECT_EQ(synth->Ticks, 1);
    }
}

// A synthesiser without voices renders silence into the frames asked for,
// whatever an earlier render left there and however many frames that was.
TEST(SynthMix, ARenderWithoutVoicesSilencesTheFramesItRenders)
{
    TTestWave ramp(1000, [](int32_t) { return int16_t{7}; });
    auto synth = MakeSynth();
    // A mode 2 loop over the whole 1000-frame sample keeps the voice sounding through every
    // render.
    const auto sound = [&] { AddVoice(*synth, {.LoopMode = 2, .LoopStart = 0, .LoopEnd = 1000, .Wave = &ramp.Wave}); };
    // Frames 0..Count-1 hold Inside and the rest of the block Outside.
    const auto expectBlock = [&](int32_t count, int16_t inside, int16_t outside) {
        for (int32_t f = 0; f < MaxFramesPerBuffer; ++f) {
            ASSERT_EQ(synth->Output[f].Left, f < count ? inside : outside) << "frame " << f;
            ASSERT_EQ(synth->Output[f].Right, f < count ? inside : outside) << "frame " << f;
        }
    };
    sound();
    synth->Render(MaxFramesPerBuffer);
    expectBlock(MaxFramesPerBuffer, 7, 7);
    // After Reset, the 80-frame render writes zeros into frames 0..79 only. Frames 80 on still
    // hold the 7 from before.
    synth->Reset();
    synth->Render(80);
    expectBlock(80, 0, 7);
    synth->Render(80);
    expectBlock(80, 0, 7);
    // A full-block render without voices zeroes every frame.
    synth->Render(MaxFramesPerBuffer);
    expectBlock(MaxFramesPerBuffer, 0, 0);
    sound();
    synth->Render(80);
    expectBlock(80, 7, 0);
    synth->Reset();
    synth->Render(80);
    // The whole block is 0 here because the full render before the last voice had already zeroed
    // frames 80 on.
    expectBlock(MaxFramesPerBuffer, 0, 0);
}

TEST(SynthMix, VoicesWithoutDataAreNotMixedAndKeepTheirGains)
{
    TWaveData empty;
    // Only Length is set on this wave, and the other voice has no wave at all. Frame 0 still comes
    // out 0 rather than FillOutput's 5, while both voices keep their unity gains and position 0.
    empty.Length = 100;
    auto synth = MakeSynth();
    AddVoice(*synth, {.Wave = nullptr});
    AddVoice(*synth, {.Id = 2, .Wave = &empty});
    FillOutput(*synth, 5);
    synth->Render(10);
    EXPECT_EQ(synth->Output[0].Left, 0);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(synth->Voices[i].GainL, UnityGain);
        EXPECT_EQ(synth->Voices[i].Position, 0);
    }
}

TEST(SynthMix, ARateOfOneAdvancesOneStepAFrame)
{
    TTestWave ramp(4, RampLeft, RampRight);
    auto synth = MakeSynth();
    // A rate of -3 is floored to 1, as SynthStep.CurrentValuesAreFloored shows. The position
    // therefore gains one unit, 1/2048 of a frame, per output frame, and 300 frames never leave
    // source frame 0.
    AddVoice(*synth, {.Rate = -3, .Wave = &ramp.Wave});
    synth->Render(300);
    EXPECT_EQ(synth->Voices[0].Position, 300);
    EXPECT_EQ(FramesHeard(*synth, 300), std::vector<int32_t>(300, 0));
}

// ---- What plays where the loop settings or the sample sizes do not fit ----

TEST(SynthMix, LoopsThatDoNotFitTheSample)
{
    struct Case {
        std::string Name;
        int32_t LoopStart;
        int32_t LoopEnd;
        std::vector<int32_t> Heard;
        bool Stopped;
    };
    TTestWave ramp(30, RampLeft, RampRight);
    const int32_t intMax = std::numeric_limits<int32_t>::max();
    const int32_t intMin = std::numeric_limits<int32_t>::min();
    // A loop that cannot be taken ends the voice where it would jump. With end 20 and start 40, -3
    // or an extreme value, frames 0..19 play; with end 5 before start 10, frames 0..4 play; with
    // end 0, nothing plays. An end past the data loops at the data's end.
    const std::vector<Case> cases = {
        // The loop that ends beyond the data loops at the end of the data.
        {"end beyond the sample", 10, 1000, Concat(Concat(Range(0, 29), Range(10, 29)), Range(10, 19)), false},
        {"end at the largest value", 25, intMax, Concat(Range(0, 29), Repeated(Range(25, 29), 6)), false},
        {"start beyond the sample", 40, 20, Concat(Range(0, 19), std::vector<int32_t>(40, -1)), true},
        {"start at the largest value", intMax, 20, Concat(Range(0, 19), std::vector<int32_t>(40, -1)), true},
        {"start before frame 0", -3, 20, Concat(Range(0, 19), std::vector<int32_t>(40, -1)), true},
        {"start at the smallest value", intMin, 20, Concat(Range(0, 19), std::vector<int32_t>(40, -1)), true},
        {"end before the start", 10, 5, Concat(Range(0, 4), std::vector<int32_t>(55, -1)), true},
        {"end at 0", 0, 0, std::vector<int32_t>(60, -1), true},
    };
    for (Case c : cases) {
        // Rows list only the frames before the voice stops; the rest of the 60 are padded as
        // silence.
        c.Heard.resize(60, -1);
        auto synth = MakeSynth();
        AddVoice(*synth, {.LoopMode = 2, .LoopStart = c.LoopStart, .LoopEnd = c.LoopEnd, .Wave = &ramp.Wave});
        synth->Render(60);
        EXPECT_EQ(FramesHeard(*synth, 60), c.Heard) << c.Name;
        // Stopped means the gains fell to 0 in the first render; such a voice is gone from the
        // table after the second.
        EXPECT_EQ(synth->Voices[0].GainL == 0, c.Stopped) << c.Name;
        synth->Render(60);
        EXPECT_EQ(synth->VoiceCount, c.Stopped ? 0 : 1) << c.Name;
    }
}

TEST(SynthMix, SamplesBeyondWhatAPositionAddressesStopAtItsLastFrame)
{
    // A 32-bit position with 11 fraction bits reaches frame 1,048,575; adding a rate there would overflow.
    constexpr int32_t lastFrame = std::numeric_limits<int32_t>::max() / UnityRate;
    struct Case {
        std::string Name;
        int32_t Length;
        int32_t Position;
        int32_t Rate;
        uint8_t LoopMode;
        int32_t LoopStart;
        int32_t LoopEnd;
        std::vector<int32_t> Heard; // 1: the sample, 0: silence
        int32_t PositionAfter;
    };
    const int32_t intMax = std::numeric_limits<int32_t>::max();
    // A case a row or two, read as a table.
    // clang-format off
    const std::vector<Case> cases = {
        {"unity rate up to the end", lastFrame + 5, (lastFrame - 2) * UnityRate, UnityRate, 0, 0, 0,
         {1, 1, 0, 0}, lastFrame * UnityRate},
        {"a sample that fits exactly", lastFrame, (lastFrame - 2) * UnityRate, UnityRate, 0, 0, 0, {1, 1, 0, 0},
         lastFrame * UnityRate},
        {"the largest rate", lastFrame + 5, 0, intMax, 0, 0, 0, {1, 0, 0, 0}, intMax},
        {"a large rate near the end", lastFrame + 5, (lastFrame - 1) * UnityRate, 1 << 30, 0, 0, 0, {1, 0, 0, 0},
         intMax},
        {"a loop over the end", lastFrame + 5, (lastFrame - 1) * UnityRate, 1 << 30, 2, lastFrame - 1, intMax,
         {1, 1, 1, 1}, intMax},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A constant 1000 at unity gain comes out as 1000, so Left / 1000 is 1 for a frame read
        // and 0 for silence.
        TTestWave wave(c.Length, [](int32_t) { return int16_t{1000}; });
        auto synth = MakeSynth();
        AddVoice(*synth, {.Rate = c.Rate,
                          .LoopMode = c.LoopMode,
                          .LoopStart = c.LoopStart,
                          .LoopEnd = c.LoopEnd,
                          .Wave = &wave.Wave});
        // Set after AddVoice so the voice starts one or two frames short of lastFrame. At unity
        // rate from lastFrame - 2, it reads two frames and stops at lastFrame * UnityRate, even
        // where the data runs five frames further.
        synth->Voices[0].Position = c.Position;
        synth->Render(4);
        std::vector<int32_t> heard;
        for (int32_t f = 0; f < 4; ++f) {
            heard.push_back(synth->Output[f].Left / 1000);
        }
        EXPECT_EQ(heard, c.Heard) << c.Name;
        // Where the next position would pass INT32_MAX, the rows expect it held there. A mode 2
        // loop reaching to INT32_MAX keeps sounding instead of stopping.
        EXPECT_EQ(synth->Voices[0].Position, c.PositionAfter) << c.Name;
    }
}
