/*
 * Writes a KeySample into its instrument slot as 16-bit stereo with its rate and loop, and scales
 * the partial ceiling for transposed keys.
 */
#include "tools/song/key_sample.h"

#include "music/instrument.h"

#include <cmath>

void PutKeySample(TInstrument& instrument, const KeySample& sample)
{
    const auto frames = ToFrames(sample.Audio);
    TSampleSlot& slot = instrument.Slots[sample.Key];
    slot.Wave.SamplesPerSec = static_cast<uint16_t>(sample.Audio.Rate);
    slot.Wave.SampleBits = 16;
    slot.Wave.ChannelCount = 2;
    instrument.SetSample(sample.Key, frames.data(), static_cast<int32_t>(frames.size()));
    slot.LoopMode = sample.LoopMode;
    slot.LoopStart = sample.LoopStart;
    slot.LoopEnd = sample.LoopEnd;
}

double ToneLimit(double semitonesUp)
{
    // A 3800 Hz ceiling over the pitch ratio: 12 semitones up gives 1900 Hz.
    return 3800.0 / std::pow(2.0, semitonesUp / 12.0);
}
