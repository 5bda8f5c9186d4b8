/*
 * Checks the music engine's instruments and tuning systems: what a new engine puts on its first
 * instrument, how adding an instrument hands the built-in sine wave back to instrument zero, and
 * how SetSample, FreeSample and Clear treat sample blocks, out-of-range keys and the fields Clear
 * must keep. Each test builds a fresh TMusic after setting the global SampleRate and refilling
 * DefaultWave, because the default sample takes its rate from that global. The global is put back
 * in TearDown so later tests start from the default rate.
 */
#include "music/kernel_settings.h"
#include "music/music.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds stereo frames whose right channel is the negated left one, so a swapped or shifted copy
// is caught; Frames(3, 100) gives {100,-100}, {101,-101}, {102,-102}.
std::vector<TStereoFrame> Frames(int32_t count, int16_t first)
{
    std::vector<TStereoFrame> frames;
    for (int32_t i = 0; i < count; ++i)
        frames.push_back({static_cast<int16_t>(first + i), static_cast<int16_t>(-first - i)});
    return frames;
}

bool SameFrames(const TWaveData& wave, const std::vector<TStereoFrame>& frames)
{
    // False when Data is null, even for an empty list, so a freed slot never counts as holding a
    // sample.
    return wave.Data && wave.Length == static_cast<int32_t>(frames.size()) &&
           std::memcmp(wave.Data, frames.data(), frames.size() * sizeof(TStereoFrame)) == 0;
}

class InstrumentTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before FillDefaultWave and the engine are built, since the default wave records this
        // rate in SamplesPerSec.
        SampleRate = 11025;
        FillDefaultWave();
        music_ = std::make_unique<TMusic>(nullptr, false);
    }
    void TearDown() override
    {
        music_.reset();
        // Restored so tests that run later see the built-in rate again.
        SampleRate = DefaultSampleRate;
    }

    TInstrument& First() { return *music_->Instruments->Items(0); }

    std::unique_ptr<TMusic> music_;
};

TEST_F(InstrumentTest, TheFirstInstrumentPlaysTheSineWaveOnKeyZeroOnly)
{
    const TInstrument& first = First();
    EXPECT_EQ(first.GetTypeName(), "Instrument");
    const TWaveData& wave = first.Slots[0].Wave;
    ASSERT_NE(wave.Data, nullptr);
    EXPECT_EQ(wave.Length, DefaultWaveFrames);
    EXPECT_EQ(wave.SamplesPerSec, 11025);
    EXPECT_EQ(wave.SampleBits, 16);
    EXPECT_EQ(wave.ChannelCount, 2);
    // The bytes match DefaultWave while the address differs, so the instrument holds its own copy
    // rather than pointing at the shared table.
    EXPECT_EQ(std::memcmp(wave.Data, DefaultWave, sizeof DefaultWave), 0);
    EXPECT_NE(static_cast<const void*>(wave.Data), static_cast<const void*>(DefaultWave));
    for (int32_t key = 1; key < KeyCount; ++key)
        EXPECT_EQ(first.Slots[key].Wave.Data, nullptr) << key;
    EXPECT_EQ(first.Decay, 48);
    EXPECT_EQ(first.Percussive, 0);
}

TEST_F(InstrumentTest, AddingAnInstrumentGivesTheSineWaveBackToInstrumentZero)
{
    // Key 0 is emptied first to show that AddItem puts the sine wave back.
    First().FreeSample(0);
    const int32_t index = music_->Instruments->AddItem(4);
    // The new instrument comes after instrument zero, at index 1, and keeps the Id it was given.
    EXPECT_EQ(index, 1);
    EXPECT_EQ(music_->Instruments->Items(1)->Id, 4);
    EXPECT_EQ(First().Slots[0].Wave.Length, DefaultWaveFrames);
    EXPECT_EQ(std::memcmp(First().Slots[0].Wave.Data, DefaultWave, sizeof DefaultWave), 0);
    EXPECT_EQ(music_->Instruments->Items(1)->Slots[0].Wave.Data, nullptr);

    // A sample of its own on key 0 is left alone.
    const auto own = Frames(3, 100);
    First().SetSample(0, own.data(), 3);
    music_->Instruments->AddItem(5);
    EXPECT_TRUE(SameFrames(First().Slots[0].Wave, own));
}

TEST_F(InstrumentTest, SetSampleReusesABlockOfTheSameLengthAndReplacesOthers)
{
    TInstrument& instrument = *music_->Instruments->Items(music_->Instruments->AddItem(1));
    TWaveData& wave = instrument.Slots[60].Wave;
    const auto a = Frames(5, 10);
    const auto b = Frames(5, 20);
    const auto c = Frames(8, 30);
    instrument.SetSample(60, a.data(), 5);
    int16_t* block = wave.Data;
    EXPECT_TRUE(SameFrames(wave, a));
    instrument.SetSample(60, b.data(), 5);
    // A sample of the same length, 5 frames, is copied into the existing block, so the pointer
    // does not change.
    EXPECT_EQ(wave.Data, block);
    EXPECT_TRUE(SameFrames(wave, b));
    instrument.SetSample(60, c.data(), 8);
    EXPECT_TRUE(SameFrames(wave, c));

    instrument.FreeSample(60);
    EXPECT_EQ(wave.Data, nullptr);
    // FreeSample clears only the pointer; the old length of 8 stays in the slot.
    EXPECT_EQ(wave.Length, 8);
    // A second free on an already empty slot is harmless.
    instrument.FreeSample(60);
    EXPECT_EQ(wave.Data, nullptr);
    instrument.SetSample(60, c.data(), 8);
    EXPECT_TRUE(SameFrames(wave, c));

    for (const int32_t count : {0, -3}) {
        // A count of zero or below stores no block but still records that count as the length.
        instrument.SetSample(60, c.data(), count);
        EXPECT_EQ(wave.Data, nullptr);
        EXPECT_EQ(wave.Length, count);
    }
}

TEST_F(InstrumentTest, KeysOutsideTheSlotTableAreIgnored)
{
    TInstrument& instrument = First();
    const auto frames = Frames(2, 1);
    // Each of these keys lies outside the slot table, so neither call may touch any slot.
    for (const int32_t key : {-1, 128, 1000, INT32_MIN}) {
        instrument.SetSample(key, frames.data(), 2);
        instrument.FreeSample(key);
    }
    // Key 0 still has the sine wave and every other slot still has length 0.
    EXPECT_EQ(instrument.Slots[0].Wave.Length, DefaultWaveFrames);
    for (int32_t key = 1; key < KeyCount; ++key)
        EXPECT_EQ(instrument.Slots[key].Wave.Length, 0) << key;
}

TEST_F(InstrumentTest, ClearKeepsTheCommentAndReservedBytesAndDropsEverySample)
{
    TInstrument& instrument = First();
    const auto frames = Frames(4, 7);
    instrument.SetSample(127, frames.data(), 4);
    instrument.Name = "Piano";
    instrument.Comment = "kept";
    instrument.Reserved[0] = 0xA5;
    instrument.Reserved2 = 0x1234;
    instrument.Reserved3 = 9;
    instrument.VolumeOffset = 3;
    instrument.PanOffset = -3;
    instrument.FixedPitch = 1;
    instrument.Decay = 7;
    instrument.Percussive = 1;
    instrument.Slots[5].Reserved[3] = 1;
    instrument.Slots[5].LoopMode = 2;
    instrument.Slots[5].Wave.Length = 12;

    instrument.Clear();
    EXPECT_TRUE(instrument.Name.empty());
    EXPECT_EQ(instrument.Comment, "kept");
    EXPECT_EQ(instrument.Reserved[0], 0xA5);
    EXPECT_EQ(instrument.Reserved2, 0x1234);
    EXPECT_EQ(instrument.Reserved3, 9);
    EXPECT_EQ(instrument.VolumeOffset, 0);
    EXPECT_EQ(instrument.PanOffset, 0);
    EXPECT_EQ(instrument.FixedPitch, 0);
    EXPECT_EQ(instrument.Decay, 48);
    EXPECT_EQ(instrument.Percussive, 0);
    // A value-initialized slot, all zero, is the state Clear must leave each slot in.
    const TSampleSlot empty{};
    // The slot's tail padding is left out: no compiler has to copy it.
    constexpr size_t fieldBytes = offsetof(TSampleSlot, Reserved3) + sizeof empty.Reserved3;
    // Every slot, including those given a sample, a loop mode or a length above, must compare
    // equal to the empty slot.
    for (int32_t key = 0; key < KeyCount; ++key)
        EXPECT_EQ(std::memcmp(&instrument.Slots[key], &empty, fieldBytes), 0) << key;
}

TEST_F(InstrumentTest, ATuningSystemStartsInEqualTemperament)
{
    TSystem& system = *music_->Systems->Items(music_->Systems->AddItem(2));
    EXPECT_EQ(system.GetTypeName(), "System");
    // All steps start at 0.0, which the test takes as equal temperament.
    for (const double step : system.Tuning)
        EXPECT_EQ(step, 0.0);
    system.Tuning[3] = 0.5;
    system.Name = "Just";
    system.Comment = "kept";
    system.Reserved = 1;
    system.Reserved3[27] = 2;
    // Like the instrument's Clear, this resets the tuning and the name but keeps the comment and
    // the reserved fields.
    system.Clear();
    EXPECT_EQ(system.Tuning[3], 0.0);
    EXPECT_TRUE(system.Name.empty());
    EXPECT_EQ(system.Comment, "kept");
    EXPECT_EQ(system.Reserved, 1);
    EXPECT_EQ(system.Reserved3[27], 2);
}

} // namespace
