/*
 * Tests the per-step work that each Render call does even with a frame count of 0. This covers
 * counting Remaining down and releasing notes, decaying gains until a voice is silent and leaves
 * the table, and flooring the current rate and gains. It also covers the repeat, glide, vibrato
 * and tremolo effects on voices with UseEffects. StepsUntilSilent drives a synth step by step
 * until its table empties. The SynthEffects fixture holds one synth and steps it by count, with
 * each step being a zero-frame render.
 */
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Renders until the synthesiser has no voice; the number of steps taken, or -1.
int32_t StepsUntilSilent(TSynth& synth, int32_t maxSteps)
{
    // Step numbers start at 1, so a synth that empties in its first render returns 1; -1 means
    // voices remain after maxSteps.
    for (int32_t step = 1; step <= maxSteps; ++step) {
        synth.Render(0);
        if (synth.VoiceCount == 0) {
            return step;
        }
    }
    return -1;
}

} // namespace

// ---- Countdown and decay ----

TEST(SynthStep, DecayTimesOfTheDefaults)
{
    struct Case {
        std::string Name;
        TVoiceSetup Voice;
        bool Release;
        int32_t Steps;
    };
    // From unity gain, the defaults take 39 steps to silence when damped, 161 when sustained and
    // looping, and 336 when sustained without a loop. SustainMode -1 follows the pedal. A
    // percussive voice decays at the sustained pace while still held, and damps once released.
    const std::vector<Case> cases = {
        {"damped", {.SustainMode = 0}, true, 39},
        {"damped, pedal up", {.SustainMode = -1, .Pedal = 0}, true, 39},
        {"damped looping", {.LoopMode = 2, .SustainMode = 0}, true, 39},
        {"sustained looping", {.LoopMode = 1, .SustainMode = 1}, true, 161},
        {"pedal down looping", {.LoopMode = 2, .SustainMode = -1, .Pedal = 1}, true, 161},
        {"sustained", {.SustainMode = 1}, true, 336},
        {"percussive looping, held", {.Percussive = true, .LoopMode = 1}, false, 161},
        {"percussive, held", {.Percussive = true}, false, 336},
        {"percussive, released, damped", {.Percussive = true}, true, 39},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        AddVoice(*synth, c.Voice);
        if (c.Release) {
            synth->NoteOff(c.Voice.Id);
        }
        EXPECT_EQ(StepsUntilSilent(*synth, 1000), c.Steps) << c.Name;
    }
}

TEST(SynthStep, HeldNotesAndAudioVoicesDoNotDecay)
{
    // A plain held note and an audio voice marked released both keep their gains and their
    // Remaining through 500 steps.
    for (const TVoiceSetup& setup : {TVoiceSetup{}, TVoiceSetup{.Kind = vkAudio, .Remaining = 20}}) {
        auto synth = MakeSynth();
        AddVoice(*synth, setup);
        synth->Voices[0].Released = setup.Kind == vkAudio;
        for (int32_t step = 0; step < 500; ++step) {
            synth->Render(0);
        }
        ASSERT_EQ(synth->VoiceCount, 1);
        EXPECT_EQ(synth->Voices[0].GainL, UnityGain);
        EXPECT_EQ(synth->Voices[0].CurrentGainR, UnityGain);
        EXPECT_EQ(synth->Voices[0].Remaining, setup.Remaining) << "audio voices do not count down";
    }
}

TEST(SynthStep, RemainingReleasesTheNoteInTheStepItRunsOut)
{
    auto synth = MakeSynth();
    AddVoice(*synth, {.Remaining = 25});
    synth->Render(0);
    // Remaining loses 10 a step, going from 25 to 15 and then to 5, while the note stays held.
    synth->Render(0);
    EXPECT_EQ(synth->Voices[0].Remaining, 5);
    EXPECT_FALSE(synth->Voices[0].Released);
    EXPECT_EQ(synth->Voices[0].GainL, UnityGain);
    synth->Render(0);
    // The third step takes it past zero to -5, and the note is released in that same step.
    EXPECT_EQ(synth->Voices[0].Remaining, -5);
    EXPECT_TRUE(synth->Voices[0].Released);
    // Damped in the same step: 768 - 1, then less an eighth.
    EXPECT_EQ(synth->Voices[0].GainL, 767 - 767 / 8);
}

TEST(SynthStep, TheOncePerStepDecrementFollowsTheSharedTicks)
{
    // Decay 250: the 1 is lost when Ticks is a multiple of 3.
    auto synth = MakeSynth();
    // Starting Ticks at 1 puts the two renders at Ticks 2 and 3.
    synth->Ticks = 1;
    AddVoice(*synth, {.GainL = 1000, .GainR = 0, .Decay = 250, .SustainMode = 1});
    synth->NoteOff(1);
    synth->Render(0); // Ticks 2: no decrement
    EXPECT_EQ(synth->Voices[0].GainL, 1000 - 1000 / 750);
    synth->Render(0); // Ticks 3
    // At Ticks 3 the extra 1 comes off first, so 999 becomes 998, and then 998 / 750 takes 1 more.
    EXPECT_EQ(synth->Voices[0].GainL, 998 - 998 / 750);
}

TEST(SynthStep, CurrentValuesAreFloored)
{
    struct Case {
        std::string Name;
        TVoiceSetup Voice;
        int32_t CurrentRate;
        int32_t CurrentGainL;
        int32_t CurrentGainR;
    };
    // A rate of 0 or below gives a CurrentRate of 1, and negative gains give current gains of 0. A
    // voice with one positive side stays in the table.
    const std::vector<Case> cases = {
        {"rate 0", {.Rate = 0}, 1, UnityGain, UnityGain},
        {"negative rate", {.Rate = -5000}, 1, UnityGain, UnityGain},
        {"negative left gain", {.GainL = -20, .GainR = 30}, UnityRate, 0, 30},
        {"negative right gain", {.GainL = 5, .GainR = -1}, UnityRate, 5, 0},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        AddVoice(*synth, c.Voice);
        synth->Render(0);
        ASSERT_EQ(synth->VoiceCount, 1) << c.Name;
        EXPECT_EQ(synth->Voices[0].CurrentRate, c.CurrentRate) << c.Name;
        EXPECT_EQ(synth->Voices[0].CurrentGainL, c.CurrentGainL) << c.Name;
        EXPECT_EQ(synth->Voices[0].CurrentGainR, c.CurrentGainR) << c.Name;
        EXPECT_EQ(synth->Voices[0].GainL, c.Voice.GainL) << "the base gain is not floored: " << c.Name;
    }
}

TEST(SynthStep, SilentVoicesLeaveTheTableAndTheNextOneIsStillStepped)
{
    auto synth = MakeSynth();
    // The second and third voices have no positive gain and leave in the first step. The fourth
    // moves down to index 1 and is still counted down from 100 to 90.
    AddVoice(*synth, {.Id = 1, .Remaining = 100});
    AddVoice(*synth, {.Id = 1, .Remaining = 100, .GainL = 0, .GainR = -3});
    AddVoice(*synth, {.Id = 2, .Remaining = 100, .GainL = 0, .GainR = 0});
    AddVoice(*synth, {.Id = 3, .Remaining = 100});
    synth->Render(0);
    ASSERT_EQ(synth->VoiceCount, 2);
    EXPECT_EQ(synth->Voices[0].Id, 1);
    EXPECT_EQ(synth->Voices[1].Id, 3);
    EXPECT_EQ(synth->Voices[0].Remaining, 90);
    EXPECT_EQ(synth->Voices[1].Remaining, 90);
}

TEST(SynthStep, NegativePositionsStartAtZero)
{
    auto synth = MakeSynth();
    AddVoice(*synth, {});
    synth->Voices[0].Position = -77;
    synth->Render(0);
    EXPECT_EQ(synth->Voices[0].Position, 0);
}

// ---- Effects ----

class SynthEffects : public testing::Test {
protected:
    // Each test gets its own synth; Steps runs the given number of zero-frame renders.
    std::unique_ptr<TSynth> Synth = MakeSynth();

    TVoice& Voice(int32_t index = 0) { return Synth->Voices[index]; }

    void Steps(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            Synth->Render(0);
        }
    }
};

TEST_F(SynthEffects, TheFirstRepeatSoundsInStep36SixRateUnitsBelow)
{
    Synth->Effects.Repeat.Enabled = true;
    // Remaining 1000 keeps the note held well past the repeats checked here.
    AddVoice(*Synth, {.Id = 9, .Remaining = 1000, .GainL = 100, .GainR = 200, .UseEffects = true});
    Steps(35);
    ASSERT_EQ(Synth->VoiceCount, 1);
    Steps(1);
    ASSERT_EQ(Synth->VoiceCount, 2);
    const TVoice& repeat = Voice(1);
    EXPECT_EQ(repeat.Id, 9);
    // With the repeat settings as MakeSynth leaves them, the first repeat comes in step 36, six
    // rate units below. It carries no effects of its own, so it does not strike further repeats.
    EXPECT_EQ(repeat.Rate, UnityRate - 6);
    EXPECT_FALSE(repeat.UseEffects);
    EXPECT_EQ(repeat.StartGainL, 100);
    EXPECT_EQ(repeat.StartGainR, 200);
    // Stepped in the step that added it: counted down from the striking voice's remainder.
    EXPECT_EQ(repeat.CurrentRate, UnityRate - 6);
    EXPECT_EQ(repeat.CurrentGainL, 100);
    EXPECT_EQ(repeat.Remaining, 1000 - 36 * 10 - 10);
    // Repeats follow every sixth step: none is added in steps 37 to 41, and the second comes in
    // step 42.
    Steps(5);
    EXPECT_EQ(Synth->VoiceCount, 2);
    Steps(1);
    ASSERT_EQ(Synth->VoiceCount, 3);
    EXPECT_EQ(Voice(2).Rate, UnityRate - 12); // Round(sin(0.24) * -50)
}

TEST_F(SynthEffects, RepeatGainsAndSwingFollowAmountAndDepth)
{
    Synth->Effects.Repeat.Enabled = true;
    Synth->Effects.Repeat.Delay = 0;
    Synth->Effects.Repeat.Speed = 2500; // every second active step
    Synth->Effects.Repeat.Depth = 3;    // swing of 100
    Synth->Effects.Repeat.Amount = -250;
    AddVoice(*Synth, {.GainL = 300, .GainR = 301, .UseEffects = true});
    // Delay 0 and Speed 2500 put the first repeat in step 2. Its rate is UnityRate plus
    // Round(sin(0.04) x 100), which is 4, and Amount -250 takes 250 x 2 / 100 = 5 off each side.
    Steps(2);
    ASSERT_EQ(Synth->VoiceCount, 2);
    EXPECT_EQ(Voice(1).Rate, UnityRate + static_cast<int32_t>(std::nearbyint(std::sin(2 / 50.0) * 100)));
    EXPECT_EQ(Voice(1).GainL, 300 - 250 * 2 / 100);
    EXPECT_EQ(Voice(1).GainR, 301 - 5);
}

TEST_F(SynthEffects, RepeatsShareTheIdAndAreReleasedWithTheNote)
{
    Synth->Effects.Repeat.Enabled = true;
    AddVoice(*Synth, {.Id = 4, .UseEffects = true});
    AddVoice(*Synth, {.Id = 5});
    // Steps 36, 42 and 48 each add a repeat of voice 4, so the table holds 5 voices. Voice 5 has
    // no effects and never strikes.
    Steps(48);
    ASSERT_EQ(Synth->VoiceCount, 5);
    Synth->NoteOff(4);
    for (int32_t i = 0; i < Synth->VoiceCount; ++i) {
        EXPECT_EQ(Voice(i).Released != 0, Voice(i).Id == 4) << "voice " << i;
    }
    // No more repeats once the note is released; all of them die away with it.
    Steps(20);
    EXPECT_EQ(Synth->VoiceCount, 5);
    Steps(30);
    // Fifty steps after the release, every voice with Id 4 has damped away, leaving voice 5.
    ASSERT_EQ(Synth->VoiceCount, 1);
    EXPECT_EQ(Voice().Id, 5);
}

TEST_F(SynthEffects, RepeatSpeedsOutsideTheIntervalRangeStayHarmless)
{
    struct Case {
        int32_t Speed;
        int32_t FirstRepeatStep; // -1: none in 100 steps
    };
    const int32_t intMin = std::numeric_limits<int32_t>::min();
    // Speed 0 never repeats, and -750 acts as 750. Every speed from 5000 up, like the smallest
    // int32, acts as 5000, with the first repeat in step 31.
    for (const Case c : {Case{0, -1}, Case{750, 36}, Case{5000, 31}, Case{5001, 31}, Case{2000000000, 31},
                         Case{-750, 36}, Case{intMin, 31}}) {
        auto synth = MakeSynth();
        synth->Effects.Repeat.Enabled = true;
        synth->Effects.Repeat.Speed = c.Speed;
        AddVoice(*synth, {.UseEffects = true});
        int32_t first = -1;
        for (int32_t step = 1; step <= 100 && first == -1; ++step) {
            synth->Render(0);
            if (synth->VoiceCount > 1) {
                first = step;
            }
        }
        EXPECT_EQ(first, c.FirstRepeatStep) << "speed " << c.Speed;
    }
}

TEST_F(SynthEffects, ARepeatInAFullTableStepsEveryRemainingVoiceOnce)
{
    struct Case {
        std::string Name;
        int32_t StrikerIndex;
    };
    for (const Case& c : {Case{"oldest strikes and is dropped", 0}, Case{"a later voice strikes", 5}}) {
        auto synth = MakeSynth();
        synth->Effects.Repeat.Enabled = true;
        synth->Effects.Tremolo.Enabled = true;
        for (int32_t i = 0; i < MaxVoices; ++i) {
            AddVoice(*synth, {.Id = i, .Remaining = 1000, .UseEffects = i == c.StrikerIndex});
        }
        // Due in this step: the held counter passes the delay and the sixth active step comes.
        synth->Voices[c.StrikerIndex].RepeatTicks = 30;
        synth->Voices[c.StrikerIndex].RepeatSteps = 5;
        synth->Render(0);
        ASSERT_EQ(synth->VoiceCount, MaxVoices) << c.Name;
        // The table was full, so the oldest voice, Id 0, gave way, and the repeat, carrying the
        // striker's Id, went to the end. With striker 0, the striker itself is the voice dropped.
        EXPECT_EQ(synth->Voices[0].Id, 1) << c.Name;
        EXPECT_EQ(synth->Voices[MaxVoices - 1].Id, c.StrikerIndex) << c.Name;
        for (int32_t i = 0; i < MaxVoices - 1; ++i) {
            // Every other voice is stepped once, to 990. The repeat copies the striker's 990 and
            // is stepped too, to 980.
            EXPECT_EQ(synth->Voices[i].Remaining, 990) << c.Name << ", voice " << i;
        }
        EXPECT_EQ(synth->Voices[MaxVoices - 1].Remaining, 980) << c.Name;
        if (c.StrikerIndex > 0) {
            // The striker finished its own step: its tremolo acted.
            const TVoice& striker = synth->Voices[c.StrikerIndex - 1];
            EXPECT_EQ(striker.TremoloPhase, 200) << c.Name;
            EXPECT_NE(striker.CurrentGainL, striker.GainL) << c.Name;
        }
    }
}

TEST_F(SynthEffects, AGlideFrom2048To4096ArrivesInStep11)
{
    Synth->Effects.Glide.Enabled = true;
    AddVoice(*Synth, {.Rate = 4096, .UseEffects = true});
    Voice().GlideRate = 2048;
    // The gap 2048 x 750 / 8192 gives 187 per step, with 187.5 truncated.
    Voice().GlideStep = (4096 - 2048) * 750 / 8192;
    for (int32_t step = 1; step <= 10; ++step) {
        Steps(1);
        EXPECT_EQ(Voice().CurrentRate, 2048 + 187 * step) << "step " << step;
    }
    // Step 11 would pass 4096, since 3918 + 187 = 4105. The rate therefore stops on the target,
    // and GlideRate takes it.
    Steps(1);
    EXPECT_EQ(Voice().CurrentRate, 4096);
    EXPECT_EQ(Voice().GlideRate, 4096);
    Steps(3);
    EXPECT_EQ(Voice().CurrentRate, 4096);
}

TEST_F(SynthEffects, AGlideStepOfZeroKeepsTheOldRate)
{
    Synth->Effects.Glide.Enabled = true;
    AddVoice(*Synth, {.Rate = 2050, .UseEffects = true});
    Voice().GlideRate = 2048;
    // The step 2 x 750 / 8192 truncates to 0, so the rate never leaves 2048 for 2050.
    Voice().GlideStep = 2 * 750 / 8192;
    Steps(20);
    EXPECT_EQ(Voice().CurrentRate, 2048);
}

TEST_F(SynthEffects, AHeldOnlyGlideStopsWhenTheVoiceIsReleased)
{
    Synth->Effects.Glide.Enabled = true;
    AddVoice(*Synth, {.Rate = 3000, .SustainMode = 1, .UseEffects = true});
    Voice().GlideRate = 2048;
    Voice().GlideStep = 100;
    Steps(2);
    EXPECT_EQ(Voice().CurrentRate, 2248);
    Synth->NoteOff(1);
    Steps(1);
    // Once released, the voice jumps to its target Rate, and GlideRate keeps the 2248 it had
    // reached after two steps of 100.
    EXPECT_EQ(Voice().CurrentRate, 3000);
    EXPECT_EQ(Voice().GlideRate, 2248);
}

TEST_F(SynthEffects, AVoiceThatNeverGlidedIsLeftAlone)
{
    Synth->Effects.Glide.Enabled = true;
    AddVoice(*Synth, {.Rate = 3000, .UseEffects = true});
    Steps(3);
    EXPECT_EQ(Voice().CurrentRate, 3000);
    // GlideTicks still counts held steps, though there is no glide to make.
    EXPECT_EQ(Voice().GlideTicks, 3);
}

TEST_F(SynthEffects, VibratoStartsAfter50HeldSteps)
{
    Synth->Effects.Vibrato.Enabled = true;
    Synth->Effects.Vibrato.Amount = 1000;
    AddVoice(*Synth, {.UseEffects = true});
    // The first 50 held steps only count. The 51st moves the phase to 300, and from then on the
    // offset is Round(sin(phase / 1000) x 30) plus phase x Amount / 10000.
    Steps(50);
    EXPECT_EQ(Voice().CurrentRate, UnityRate);
    EXPECT_EQ(Voice().VibratoPhase, 0);
    Steps(1);
    EXPECT_EQ(Voice().VibratoPhase, 300);
    EXPECT_EQ(Voice().CurrentRate, UnityRate + 9 + 300 * 1000 / 10000); // Round(sin(0.3) * 30) = 9
    Steps(1);
    EXPECT_EQ(Voice().CurrentRate, UnityRate + 17 + 60); // Round(sin(0.6) * 30) = 17
}

TEST_F(SynthEffects, TremoloSwingsTheSidesApart)
{
    Synth->Effects.Tremolo.Enabled = true;
    AddVoice(*Synth, {.GainL = 500, .GainR = 500, .UseEffects = true});
    Steps(1);
    // s = sin(0.2): a = Round(s * 50) = 10, b = Round(s * 150) = 30.
    EXPECT_EQ(Voice().CurrentGainL, 500 + 10 - 30);
    EXPECT_EQ(Voice().CurrentGainR, 500 + 10 + 30);
    EXPECT_EQ(Voice().GainL, 500);
}

TEST_F(SynthEffects, TremoloCanKeepAVoiceWithoutBaseGainsAlive)
{
    Synth->Effects.Tremolo.Enabled = true;
    AddVoice(*Synth, {.GainL = 0, .GainR = 0, .UseEffects = true});
    Steps(1);
    ASSERT_EQ(Synth->VoiceCount, 1);
    // With base gains of 0, the left side floors from 10 - 30 = -20 to 0 and the right side
    // reaches 40, so the voice keeps sounding.
    EXPECT_EQ(Voice().CurrentGainL, 0);
    EXPECT_EQ(Voice().CurrentGainR, 40);
}

TEST_F(SynthEffects, HeldCountersRunOnlyWhileHeldAndPedalledAsAsked)
{
    struct Case {
        std::string Name;
        bool PedalOnly;
        int32_t Pedal;
        bool Released;
        int32_t Ticks;
    };
    // VibratoTicks counts a step only while the voice is held and, with PedalOnly, while its pedal
    // is down; five such steps give 5.
    const std::vector<Case> cases = {
        {"held", false, 0, false, 5},
        {"released", false, 0, true, 0},
        {"pedal only, pedal up", true, 0, false, 0},
        {"pedal only, pedal down", true, 1, false, 5},
        {"pedal only, released", true, 1, true, 0},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        synth->Effects.Vibrato.Enabled = true;
        synth->Effects.Vibrato.PedalOnly = c.PedalOnly;
        AddVoice(*synth, {.GainL = 30000, .SustainMode = 1, .Pedal = c.Pedal, .UseEffects = true});
        synth->Voices[0].Released = c.Released;
        for (int32_t i = 0; i < 5; ++i) {
            synth->Render(0);
        }
        EXPECT_EQ(synth->Voices[0].VibratoTicks, c.Ticks) << c.Name;
    }
}

TEST_F(SynthEffects, EffectsActOnlyOnVoicesThatUseThem)
{
    Synth->Effects.Vibrato.Enabled = true;
    Synth->Effects.Vibrato.Delay = 0;
    Synth->Effects.Tremolo.Enabled = true;
    // Delay 0 would start vibrato at once, and tremolo acts in the first step, so any effect would
    // show. Without UseEffects, the counters and current values stay at rest.
    AddVoice(*Synth, {.UseEffects = false});
    Steps(3);
    EXPECT_EQ(Voice().CurrentRate, UnityRate);
    EXPECT_EQ(Voice().CurrentGainL, UnityGain);
    EXPECT_EQ(Voice().VibratoTicks, 0);
    EXPECT_EQ(Voice().TremoloPhase, 0);
}
