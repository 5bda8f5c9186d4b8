/*
 * Tests TSynth::NoteOn, SimpleNoteOn and SetLastVoiceVelocity. They check how pitch,
 * transposition, octave arguments and tuning systems become a voice's Note and fixed-point Rate,
 * and how velocity, volume, pan and instrument or slot offsets become its left and right gains.
 * They also check which sampled key a note plays and when a new note glides onto an existing voice
 * instead of adding one. The SynthNoteOn fixture builds a TMusic engine, adds instrument 1 and
 * tuning system 1 to it, and makes a synth attached to that engine. Sample fills one key with a
 * short constant sample. Tests change the global SampleRate, and TearDown restores it.
 */
#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/pitch.h"
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

class SynthNoteOn : public testing::Test {
protected:
    void SetUp() override
    {
        // Index 0 of each list is already occupied: instrument 0 holds the built-in sine, and
        // system 0 plays equal temperament in these tests. The items added here are therefore used
        // at index 1.
        Instrument = Music->Instruments->Items(Music->Instruments->AddItem(5));
        InstrumentIndex = 1;
        Tuned = Music->Systems->Items(Music->Systems->AddItem(6));
        SystemIndex = 1;
    }

    // SampleRate is global state that the rate tests overwrite; SavedSampleRate captured it when
    // the fixture was built.
    void TearDown() override { SampleRate = SavedSampleRate; }

    // Key gets a short sample taken at the output rate.
    TSampleSlot& Sample(int32_t key, uint16_t samplesPerSec = DefaultSampleRate)
    {
        // All 32 values are 1000, so each frame of the sample carries the same value whatever
        // layout SetSample reads.
        const std::vector<int16_t> frames(2 * 16, 1000);
        Instrument->SetSample(key, frames.data(), 16);
        // Set after SetSample so a test can give the slot a rate other than the output rate.
        Instrument->Slots[key].Wave.SamplesPerSec = samplesPerSec;
        return Instrument->Slots[key];
    }

    // A note of the track's kind: full volume, centred, no offsets.
    void Note(int32_t id, int32_t pitch, int32_t velocity = 100, int32_t volume = 128, int32_t pan = 0,
              int32_t transpose = 0, int32_t system = 0)
    {
        // Passes Remaining 500, SustainMode 1, Pedal 1 and UseEffects true, leaving the remaining
        // offsets at 0.
        Synth->NoteOn(id, pitch, 0, velocity, 500, InstrumentIndex, system, volume, pan, transpose, 0, 0, 1, 1, 0,
                      true);
    }

    // NoteOn appends a new voice at the end of the table, so this reads the one just started or
    // glided onto.
    TVoice& Last() { return Synth->Voices[Synth->VoiceCount - 1]; }

    const uint16_t SavedSampleRate = SampleRate;
    std::unique_ptr<TMusic> Music = std::make_unique<TMusic>(nullptr, false);
    std::unique_ptr<TSynth> Synth = MakeSynth(Music.get());
    TInstrument* Instrument = nullptr;
    int32_t InstrumentIndex = 0;
    TSystem* Tuned = nullptr;
    int32_t SystemIndex = 0;
};

// The low 32 bits of the integer nearest to Value (halves to even), read off
// its mantissa and exponent, so that they are exact however large it is;
// 0 where no integer is.
int32_t LowBitsOfNearest(double value)
{
    const double nearest = std::nearbyint(value);
    // Infinities and NaN, which come from out-of-range pitches, have no nearest integer and give
    // 0.
    if (!std::isfinite(nearest))
        return 0;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(nearest), &exponent);
    // |nearest| = mantissa x 2^shift, the mantissa a 53-bit integer.
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;
    // At shift 32 or more, every set bit lies at 2^32 or above, so the low word is 0. A smaller
    // left shift may drop high bits off the 64-bit word, which does not matter because only 32
    // bits are kept. A right shift drops only zero bits, since nearest is an integer.
    const uint64_t magnitude = shift >= 32 ? 0 : shift >= 0 ? mantissa << shift : mantissa >> -shift;
    const auto low = static_cast<uint32_t>(magnitude);
    // Negation in uint32_t wraps modulo 2^32 and gives the two's-complement low word: -5 yields
    // 4294967291, which reads back as -5.
    return static_cast<int32_t>(nearest < 0 ? 0u - low : low);
}

} // namespace

TEST_F(SynthNoteOn, StartsAVoiceWithTheNoteAndItsSlot)
{
    TSampleSlot& slot = Sample(64);
    slot.LoopMode = 2;
    slot.LoopStart = 3;
    slot.LoopEnd = 12;
    Instrument->Decay = 40;
    Instrument->Percussive = 1;
    Music->MasterSynth.Params.Transpose = 1;
    Music->MasterSynth.Params.Octave = -1;
    // The expected Note adds several terms to pitch 50: the 24 and 12 that arguments 2 and 1
    // bring, the track transpose 3, and the master Transpose 1 and Octave -1. Decay 45 is the
    // instrument's 40 plus the argument 5.
    Synth->NoteOn(7, 50, 2, 90, 250, InstrumentIndex, 0, 128, 0, 3, 1, 0, -1, 1, 5, true);
    ASSERT_EQ(Synth->VoiceCount, 1);
    const TVoice& v = Last();
    EXPECT_EQ(v.Id, 7);
    EXPECT_EQ(v.Kind, vkNote);
    EXPECT_EQ(v.Note, 50 + 24 + 3 + 12 + 1 - 12);
    EXPECT_EQ(v.SlotKey, 64);
    EXPECT_EQ(v.Remaining, 250);
    EXPECT_EQ(v.Decay, 45);
    EXPECT_TRUE(v.Percussive);
    EXPECT_EQ(v.LoopMode, 2);
    EXPECT_EQ(v.LoopStart, 3);
    EXPECT_EQ(v.LoopEnd, 12);
    EXPECT_EQ(v.SustainMode, -1);
    EXPECT_EQ(v.Pedal, 1);
    EXPECT_EQ(v.Wave, &slot.Wave);
    EXPECT_TRUE(v.UseEffects);
    // StartGainL equals the velocity, 90, at volume 128 with no pan.
    EXPECT_EQ(v.StartGainL, 90);
}

TEST_F(SynthNoteOn, PlaysTheNearestSampledKey)
{
    struct Case {
        std::string Name;
        std::vector<int32_t> Keys;
        int32_t Note;
        int32_t SlotKey;
        bool Sounds;
    };
    // The nearest sampled key wins, and a tie goes to the lower one. When the nearest key is 127
    // or more away, the voice falls back to slot 0, which sounds only if key 0 has a sample. A
    // voice is started either way.
    const std::vector<Case> cases = {
        {"exact", {40, 50}, 40, 40, true},
        {"nearer the lower", {40, 50}, 44, 40, true},
        {"a tie goes to the lower key", {40, 50}, 45, 40, true},
        {"nearer the upper", {40, 50}, 46, 50, true},
        {"above every key", {40, 50}, 127, 50, true},
        {"only key 127, note 1", {127}, 1, 127, true},
        {"only key 127, note 0: 127 away", {127}, 0, 0, false},
        {"no key at all", {}, 60, 0, false},
        {"far below the keyboard", {0}, -126, 0, true},
        {"too far below the keyboard", {0}, -127, 0, true},
        {"the largest note", {5}, 2147483647, 0, false},
    };
    for (const Case& c : cases) {
        // FreeSamples clears the keys of the previous row, and Reset clears its voices.
        Instrument->FreeSamples();
        for (int32_t key : c.Keys) {
            Sample(key);
        }
        Synth->Reset();
        Note(1, c.Note);
        ASSERT_EQ(Synth->VoiceCount, 1) << c.Name;
        EXPECT_EQ(Last().SlotKey, c.SlotKey) << c.Name;
        EXPECT_EQ(Last().Wave, &Instrument->Slots[c.SlotKey].Wave) << c.Name;
        EXPECT_EQ(Last().Wave->Data != nullptr, c.Sounds) << c.Name;
    }
}

TEST_F(SynthNoteOn, GainsOfVolumeVelocityPanAndOffsets)
{
    struct Case {
        std::string Name;
        int32_t Volume;
        int32_t Velocity;
        int32_t Pan;
        int32_t InstrumentVolume, SlotVolume, InstrumentPan, SlotPan;
        int32_t GainL;
        int32_t GainR;
    };
    // The rows expect GainL = (velocity + volume offsets - pan - pan offsets) x volume / 128, and
    // GainR the same with the pan added, truncated toward zero. In "all together", velocity 103
    // and pan 17 give 86 and 120. In "negative left truncated", -2 x 100 / 128 = -1.56 becomes -1.
    const std::vector<Case> cases = {
        {"panned right", 128, 100, 30, 0, 0, 0, 0, 70, 130},
        {"truncated toward zero", 100, 1, 2, 0, 0, 0, 0, 0, 2},
        {"negative left", 128, 10, 30, 0, 0, 0, 0, -20, 40},
        {"negative left truncated", 100, 1, 3, 0, 0, 0, 0, -1, 3},
        {"volume offsets", 64, 100, 0, 10, -20, 0, 0, 45, 45},
        {"pan offsets", 128, 100, 0, 0, 0, 5, -25, 120, 80},
        {"all together", 128, 100, 10, 1, 2, 3, 4, 86, 120},
    };
    for (const Case& c : cases) {
        TSampleSlot& slot = Sample(60);
        Instrument->VolumeOffset = c.InstrumentVolume;
        Instrument->PanOffset = c.InstrumentPan;
        slot.VolumeOffset = c.SlotVolume;
        slot.PanOffset = c.SlotPan;
        Synth->Reset();
        Note(1, 60, c.Velocity, c.Volume, c.Pan);
        EXPECT_EQ(Last().GainL, c.GainL) << c.Name;
        EXPECT_EQ(Last().GainR, c.GainR) << c.Name;
    }
}

TEST_F(SynthNoteOn, RatesFromPitchDetuneAndSampleRate)
{
    struct Case {
        std::string Name;
        int32_t Pitch;
        uint16_t SamplesPerSec;
        uint16_t OutputRate;
        int32_t SlotDetune, Detune, MasterDetune;
        int32_t Rate;
    };
    // The rate is (2048 + detunes) x 2^(semitones from the slot key / 12) x SamplesPerSec / output
    // rate, rounded. A fifth gives about 3068.5, rounded to 3069. A ratio of 22050 / 44100 halves
    // 2048 to 1024, and the detunes 10 - 3 + 5 add 12, giving 2060.
    const std::vector<Case> cases = {
        {"the key itself", 60, 8000, 8000, 0, 0, 0, 2048},
        {"an octave up", 72, 8000, 8000, 0, 0, 0, 4096},
        {"a fifth up", 67, 8000, 8000, 0, 0, 0, 3069},
        {"an octave down", 48, 8000, 8000, 0, 0, 0, 1024},
        {"a sample taken at twice the rate", 60, 16000, 8000, 0, 0, 0, 4096},
        {"played at 44.1 kHz", 60, 22050, 44100, 0, 0, 0, 1024},
        {"three detunes", 60, 8000, 8000, 10, -3, 5, 2060},
    };
    for (const Case& c : cases) {
        Sample(60, c.SamplesPerSec).Detune = c.SlotDetune;
        SampleRate = c.OutputRate;
        Music->MasterSynth.Params.Detune = c.MasterDetune;
        Synth->Reset();
        Synth->NoteOn(1, c.Pitch, 0, 100, 0, InstrumentIndex, 0, 128, 0, 0, 0, c.Detune, 0, 0, 0, false);
        EXPECT_EQ(Last().Rate, c.Rate) << c.Name;
    }
}

TEST_F(SynthNoteOn, RatesBeyond32BitsKeepTheirLowBits)
{
    // Checks the helper itself on a value above 2^63 before the rows rely on it.
    ASSERT_EQ(LowBitsOfNearest(1.2311721958387102e19), 252325888);
    struct Case {
        std::string Name;
        int32_t Pitch;
        uint16_t SamplesPerSec;
        uint16_t OutputRate;
        int32_t Detune;
        bool Glides;
    };
    constexpr int32_t LowestDetune = std::numeric_limits<int32_t>::min();
    // Each row's exact rate lies outside int32_t, and the voice must keep the low 32 bits of its
    // nearest integer, or 0 where the rate is infinite or NaN. Detune -UnityRate makes the base of
    // the last row 0.
    const std::vector<Case> cases = {
        {"above 2^31", 128, 65535, 100, 0, false},
        {"above 2^63", 629, 22050, 22050, 0, false},
        {"above 2^63, gliding onto it", 629, 22050, 22050, 0, true},
        {"above 2^64", 700, 22050, 22050, 0, false},
        {"so high that the low 32 bits are 0", 1000, 22050, 22050, 0, false},
        {"below -2^63", 400, 22050, 22050, LowestDetune, false},
        {"infinite", std::numeric_limits<int32_t>::max(), 22050, 22050, 0, false},
        {"not a number", std::numeric_limits<int32_t>::max(), 22050, 22050, -UnityRate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Sample(0, c.SamplesPerSec);
        SampleRate = c.OutputRate;
        Synth->Reset();
        Synth->Effects.Glide.Enabled = c.Glides;
        // The gliding row first starts a note one semitone lower, so the second NoteOn takes the
        // glide path and must store the same low bits.
        if (c.Glides)
            Synth->NoteOn(1, c.Pitch - 1, 0, 100, 0, InstrumentIndex, 0, 128, 0, 0, 0, c.Detune, 0, 0, 0, false);
        Synth->NoteOn(2, c.Pitch, 0, 100, 0, InstrumentIndex, 0, 128, 0, 0, 0, c.Detune, 0, 0, 0, false);
        ASSERT_EQ(Synth->VoiceCount, 1);
        const double exact = SemitonesToFrequency(c.Pitch, UnityRate + double(c.Detune)) *
                             (double(c.SamplesPerSec) / double(c.OutputRate));
        // Guards the table itself: a row whose rate fit in 32 bits would not exercise the
        // wrapping.
        ASSERT_FALSE(std::fabs(exact) < 2147483648.0) << exact;
        EXPECT_EQ(Last().Rate, LowBitsOfNearest(exact)) << exact;
    }
}

TEST_F(SynthNoteOn, TransposeMovesTheNoteAndTheTuningTableWithIt)
{
    Sample(60);
    // Step 0 lies on the transposed key 0, so pitch 60 is step 12 and 62 step 14.
    Tuned->Tuning[12] = 0.25;
    Tuned->Tuning[13] = -0.5;
    Tuned->Tuning[14] = 0.5;
    struct Case {
        std::string Name;
        int32_t Pitch;
        int32_t Transpose;
        int32_t MasterTranspose;
        int32_t System;
        double Semitones;
    };
    // Semitones is the transposed distance from key 60 plus the table entry at the untransposed
    // pitch. For example, pitch 61 with track and master transposition of 1 each is 3 semitones
    // up, and step 13 adds -0.5, giving 2.5.
    const std::vector<Case> cases = {
        {"equal temperament, transposed", 60, 2, 0, 0, 2.0},
        {"equal temperament, two higher", 62, 0, 0, 0, 2.0},
        {"tuned, untransposed", 62, 0, 0, 1, 2.5},
        // The table is read at the untransposed pitch: step 12 for 60 whatever the transposition.
        {"tuned, transposed by the track", 60, 2, 0, 1, 2.25},
        {"tuned, transposed by the master", 60, 0, 2, 1, 2.25},
        {"tuned, transposed by both", 61, 1, 1, 1, 2.5},
    };
    for (const Case& c : cases) {
        // The master transposition lives in the shared engine and is set anew for each row.
        Music->MasterSynth.Params.Transpose = c.MasterTranspose;
        Synth->Reset();
        Note(1, c.Pitch, 100, 128, 0, c.Transpose, c.System);
        EXPECT_EQ(Last().Rate, static_cast<int32_t>(std::nearbyint(SemitonesToFrequency(c.Semitones, 2048.0))))
            << c.Name;
    }
}

TEST_F(SynthNoteOn, AQuietNoteNearTheNewestGlidesOntoIt)
{
    Sample(60);
    Synth->Effects.Glide.Enabled = true;
    Note(1, 60, 100);
    const int32_t oldRate = Last().Rate;
    // One step runs so the effect counters have values to keep; GlideTicks is 1 after it.
    Synth->Render(0);
    Note(2, 65, 10);
    ASSERT_EQ(Synth->VoiceCount, 1);
    const TVoice& v = Last();
    EXPECT_EQ(v.Id, 2);
    EXPECT_EQ(v.Note, 60) << "the voice keeps its note";
    EXPECT_EQ(v.GlideRate, oldRate);
    EXPECT_EQ(v.Rate, 2734); // Round(2048 * 2^(5/12)) with the engine's factor
    // GlideStep is the rate gap times 750 over 8192, truncated. The voice keeps the old rate in
    // GlideRate and heads from there toward the new Rate.
    EXPECT_EQ(v.GlideStep, (2734 - oldRate) * 750 / 8192);
    EXPECT_EQ(v.GainL, 10) << "the smaller of the gain plus the step and the new gain";
    EXPECT_EQ(v.StartGainL, 100);
    EXPECT_EQ(v.GlideTicks, 1) << "effect counters are kept";
    Synth->NoteOff(1);
    EXPECT_FALSE(Last().Released) << "the old Id finds nothing";
}

// At a low output rate the rates run into millions, and the interval times
// Speed no longer fits in 32 bits; the glide still heads for the new note.
TEST_F(SynthNoteOn, AGlideBetweenRatesOfMillionsStepsTowardTheNewNote)
{
    Sample(14, 8000);
    SampleRate = 100;
    TSynthEffect& glide = Synth->Effects.Glide;
    glide.Enabled = true;
    glide.Speed = 2480;
    glide.Depth = 64;
    glide.PedalOnly = true;
    Note(1, 82);
    ASSERT_EQ(Last().Rate, 8322553);
    Note(2, 68);
    ASSERT_EQ(Synth->VoiceCount, 1);
    EXPECT_EQ(Last().Rate, 3707276);
    // (3707276 - 8322553) x 2480 is -11445886960, far beyond 32 bits; divided by 8192 and
    // truncated toward zero it gives -1397202.
    EXPECT_EQ(Last().GlideStep, -1397202) << "(3,707,276 - 8,322,553) x 2480 div 8192";
    Synth->Render(0);
    // One step moves CurrentRate by a single GlideStep down from the old rate, toward the new
    // note.
    EXPECT_EQ(Last().CurrentRate, 8322553 - 1397202);
}

TEST_F(SynthNoteOn, TheGlideTest)
{
    struct Case {
        std::string Name;
        bool Enabled;
        bool HeldOnly;
        bool PedalOnly;
        int32_t Pedal;
        bool Released;
        int32_t Pitch;
        int32_t Velocity;
        bool Glides;
    };
    // In these rows, a note glides onto the old voice, struck at velocity 100, when several
    // conditions hold. Glide must be enabled, the pitch must be within 12 semitones, and the new
    // velocity must be 199 or less. The old voice must be held unless HeldOnly is off, and with
    // PedalOnly, the new note's pedal must be down.
    const std::vector<Case> cases = {
        {"quiet, 5 up", true, true, false, 1, false, 65, 10, true},
        {"quiet, 12 down", true, true, false, 1, false, 48, 10, true},
        {"13 up is too far", true, true, false, 1, false, 73, 10, false},
        {"just quieter than both gains", true, true, false, 1, false, 62, 199, true},
        {"as loud as both gains", true, true, false, 1, false, 62, 200, false},
        {"disabled", false, true, false, 1, false, 62, 10, false},
        {"released, held only", true, true, false, 1, true, 62, 10, false},
        {"released, not held only", true, false, false, 1, true, 62, 10, true},
        {"pedal only, pedal up", true, true, true, 0, false, 62, 10, false},
        {"pedal only, pedal down", true, true, true, 1, false, 62, 10, true},
    };
    for (const Case& c : cases) {
        Sample(60);
        // Each row uses a fresh synth, since a glide merges the two notes into one voice.
        auto synth = MakeSynth(Music.get());
        synth->Effects.Glide.Enabled = c.Enabled;
        synth->Effects.Glide.HeldOnly = c.HeldOnly;
        synth->Effects.Glide.PedalOnly = c.PedalOnly;
        synth->NoteOn(1, 60, 0, 100, 0, InstrumentIndex, 0, 128, 0, 0, 0, 0, 1, 1, 0, true);
        synth->Voices[0].Released = c.Released;
        synth->NoteOn(2, c.Pitch, 0, c.Velocity, 0, InstrumentIndex, 0, 128, 0, 0, 0, 0, 1, c.Pedal, 0, true);
        EXPECT_EQ(synth->VoiceCount, c.Glides ? 1 : 2) << c.Name;
        if (c.Glides) {
            // The glided voice takes the new note's held state and pedal.
            EXPECT_FALSE(synth->Voices[0].Released) << c.Name;
            EXPECT_EQ(synth->Voices[0].Pedal, c.Pedal) << c.Name;
        }
    }
}

TEST_F(SynthNoteOn, AGlideLooksNeitherAtUseEffectsNorAtTheKind)
{
    Sample(60);
    Synth->Effects.Glide.Enabled = true;
    // An audio voice without effects still takes the glide. GlideRate starts from its rate of
    // UnityRate as AddVoice set it up.
    AddVoice(*Synth, {.Id = 1, .Kind = vkAudio, .Note = 60, .GainL = 100, .GainR = 100, .UseEffects = false});
    Synth->NoteOn(2, 62, 0, 10, 0, InstrumentIndex, 0, 128, 0, 0, 0, 0, 0, 0, 0, false);
    ASSERT_EQ(Synth->VoiceCount, 1);
    EXPECT_EQ(Last().Id, 2);
    EXPECT_EQ(Last().GlideRate, UnityRate);
}

TEST_F(SynthNoteOn, GlideGainsRiseByThreeTimesTheDecayAtMost)
{
    Sample(60);
    Instrument->Decay = 10;
    Synth->Effects.Glide.Enabled = true;
    Synth->Effects.Glide.Amount = 1000; // every note passes the loudness test
    AddVoice(*Synth, {.Note = 60, .GainL = 20, .GainR = 300});
    // Instrument Decay 10 plus the note's 2 gives 12, so a side may rise by at most 3 x 12 = 36.
    // The left goes from 20 to 56 rather than to the new 100, while the right falls straight from
    // 300 to the new 100.
    Synth->NoteOn(2, 61, 0, 100, 0, InstrumentIndex, 0, 128, 0, 0, 0, 0, 0, 0, 2, true);
    ASSERT_EQ(Synth->VoiceCount, 1);
    EXPECT_EQ(Last().GainL, 20 + 36);
    EXPECT_EQ(Last().GainR, 100);
}

TEST_F(SynthNoteOn, SimpleNoteOnVoicesNeverReleaseAndCarryNoEffects)
{
    Sample(60);
    Synth->Effects.Glide.Enabled = true;
    Synth->Effects.Vibrato.Enabled = true;
    Music->MasterSynth.Params.Transpose = 2;
    // Note 62 is 48, plus 12 for the argument 1, plus the master Transpose 2.
    Synth->SimpleNoteOn(3, 48, 1, 77, InstrumentIndex, 0, 1);
    ASSERT_EQ(Synth->VoiceCount, 1);
    const TVoice& v = Last();
    EXPECT_EQ(v.Note, 62);
    EXPECT_EQ(v.Remaining, -1);
    EXPECT_FALSE(v.UseEffects);
    EXPECT_EQ(v.GainL, 77);
    EXPECT_EQ(v.GainR, 77);
    EXPECT_EQ(v.SustainMode, 1);
    EXPECT_EQ(v.Pedal, 1);
    // With Remaining -1 and no effects, 200 steps leave the voice held at its gains and rate,
    // although glide and vibrato are enabled.
    for (int32_t step = 0; step < 200; ++step) {
        Synth->Render(0);
    }
    EXPECT_FALSE(Last().Released);
    EXPECT_EQ(Last().GainL, 77);
    EXPECT_EQ(Last().CurrentRate, Last().Rate);
}

TEST_F(SynthNoteOn, SetLastVoiceVelocityRegainsOnlyAHeldNoteVoice)
{
    TSampleSlot& slot = Sample(60);
    slot.PanOffset = 10;
    struct Case {
        std::string Name;
        int32_t Kind;
        bool Released;
        int32_t GainL;
        int32_t GainR;
    };
    // A held note gets (50 - pan 10 - slot pan 10) x 64 / 128 = 15 on the left and 35 on the
    // right. A released note or an audio voice keeps 100. StartGainL and the earlier voice never
    // change.
    const std::vector<Case> cases = {
        {"held note", vkNote, false, (50 - 10 - 10) * 64 / 128, (50 + 10 + 10) * 64 / 128},
        {"released note", vkNote, true, 100, 100},
        {"audio voice", vkAudio, false, 100, 100},
    };
    for (const Case& c : cases) {
        Synth->Reset();
        AddVoice(*Synth, {.Id = 1, .GainL = 3, .GainR = 4});
        AddVoice(*Synth, {.Id = 2, .Kind = c.Kind, .SlotKey = 60, .GainL = 100, .GainR = 100});
        Last().Released = c.Released;
        Synth->SetLastVoiceVelocity(50, InstrumentIndex, 64, 10);
        EXPECT_EQ(Last().GainL, c.GainL) << c.Name;
        EXPECT_EQ(Last().GainR, c.GainR) << c.Name;
        EXPECT_EQ(Last().StartGainL, 100) << c.Name;
        EXPECT_EQ(Synth->Voices[0].GainL, 3) << c.Name;
    }
}

TEST_F(SynthNoteOn, ASynthesiserWithoutAnEngineStartsNothing)
{
    auto detached = MakeSynth(nullptr);
    // Without an engine, neither start function adds a voice, and SetLastVoiceVelocity leaves the
    // existing gain at UnityGain.
    detached->NoteOn(1, 60, 0, 100, 0, 0, 0, 128, 0, 0, 0, 0, 0, 0, 0, true);
    detached->SimpleNoteOn(1, 60, 0, 100, 0, 0, 0);
    EXPECT_EQ(detached->VoiceCount, 0);
    AddVoice(*detached, {});
    detached->SetLastVoiceVelocity(1, 0, 128, 0);
    EXPECT_EQ(detached->Voices[0].GainL, UnityGain);
}

TEST_F(SynthNoteOn, IndexesOutOfRangeUseItemZero)
{
    // Instrument 99 and system -4 lie outside their lists, and both fall back to item 0.
    Synth->NoteOn(1, 60, 0, 100, 0, 99, -4, 128, 0, 0, 0, 0, 0, 0, 0, false);
    ASSERT_EQ(Synth->VoiceCount, 1);
    // Instrument 0 holds the built-in sine wave on key 0.
    EXPECT_EQ(Last().Wave, &Music->Instruments->Items(0)->Slots[0].Wave);
    EXPECT_NE(Last().Wave->Data, nullptr);
}
