/*
 * Saves and loads an instrument. The record holds the instrument's own fields, then the number of
 * keys that have sample data, then for each such key its key byte, its slot image and its wave
 * frames. Loading clears the instrument first and reads the fields in the order they were written.
 * Descriptor fields left at zero take the audio settings before the frames are read.
 */
#include "music/instrument.h"

#include "music/format/stream_values.h"
#include "music/format/wave_image.h"
#include "music/kernel_settings.h"

#include <cstdint>

namespace {

// The slot image stores a word where the data reference lives in memory;
// it means nothing in the file.
constexpr uint32_t StoredDataReference = 0;

void WriteSlotImage(TStream& stream, const TSampleSlot& slot)
{
    WriteValue(stream, slot.Reserved);
    WriteWaveImage(stream, slot.Wave);
    // A fixed zero is written where the slot's data reference would go.
    WriteValue(stream, StoredDataReference);
    WriteValue(stream, slot.VolumeOffset);
    WriteValue(stream, slot.PanOffset);
    WriteValue(stream, slot.Detune);
    WriteValue(stream, slot.Reserved2);
    WriteValue(stream, slot.LoopMode);
    WriteValue(stream, slot.LoopModePad);
    WriteValue(stream, slot.LoopStart);
    WriteValue(stream, slot.LoopEnd);
    WriteValue(stream, slot.Reserved3);
}

TSampleSlot ReadSlotImage(TStream& stream)
{
    TSampleSlot slot{};
    ReadValueTo(stream, slot.Reserved);
    ReadWaveImage(stream, slot.Wave);
    // The stored reference word is read and thrown away; the slot's data comes only from the
    // frames read later.
    ReadValue<uint32_t>(stream);
    ReadValueTo(stream, slot.VolumeOffset);
    ReadValueTo(stream, slot.PanOffset);
    ReadValueTo(stream, slot.Detune);
    ReadValueTo(stream, slot.Reserved2);
    ReadValueTo(stream, slot.LoopMode);
    ReadValueTo(stream, slot.LoopModePad);
    ReadValueTo(stream, slot.LoopStart);
    ReadValueTo(stream, slot.LoopEnd);
    ReadValueTo(stream, slot.Reserved3);
    return slot;
}

// A descriptor field left at zero takes the audio setting.
void ApplyWaveDefaults(TWaveData& wave)
{
    if (wave.SamplesPerSec == 0)
        wave.SamplesPerSec = SampleRate;
    if (wave.SampleBits == 0)
        wave.SampleBits = BitsPerSample;
    if (wave.ChannelCount == 0)
        wave.ChannelCount = Channels;
}

} // namespace

void TInstrument::SaveToStream(TStream& stream)
{
    TMusicObject::SaveToStream(stream);
    WriteValue(stream, Reserved);
    WriteValue(stream, VolumeOffset);
    WriteValue(stream, PanOffset);
    WriteValue(stream, FixedPitch);
    WriteValue(stream, Reserved2);
    WriteValue(stream, Decay);
    WriteValue(stream, Percussive);
    WriteValue(stream, Reserved3);
    // Only slots with wave data are counted, and the count matches the entries written below.
    uint8_t keyCount = 0;
    for (const TSampleSlot& slot : Slots)
        if (slot.Wave.Data)
            ++keyCount;
    WriteValue(stream, keyCount);
    // Entries are written in ascending key order.
    for (int32_t key = 0; key < KeyCount; ++key) {
        const TSampleSlot& slot = Slots[key];
        if (!slot.Wave.Data)
            continue;
        WriteValue(stream, static_cast<uint8_t>(key));
        WriteSlotImage(stream, slot);
        WriteWaveFrames(stream, slot.Wave);
    }
}

// A key byte picks slot key mod 128; a key given twice ends with its later entry.
void TInstrument::LoadFromStream(TStream& stream)
{
    Clear();
    TMusicObject::LoadFromStream(stream);
    ReadValueTo(stream, Reserved);
    ReadValueTo(stream, VolumeOffset);
    ReadValueTo(stream, PanOffset);
    ReadValueTo(stream, FixedPitch);
    ReadValueTo(stream, Reserved2);
    ReadValueTo(stream, Decay);
    ReadValueTo(stream, Percussive);
    ReadValueTo(stream, Reserved3);
    const auto keyCount = ReadValue<uint8_t>(stream);
    // A count outside 0..KeyCount is passed to CheckRange before any slot is read.
    CheckRange(keyCount, 0, KeyCount);
    for (int32_t entry = 0; entry < keyCount; ++entry) {
        // A key byte of 130 picks slot 2.
        const int32_t key = ReadValue<uint8_t>(stream) % KeyCount;
        TSampleSlot slot = ReadSlotImage(stream);
        // Defaults are filled in before the frames are read, so the frame read sees a complete
        // descriptor.
        ApplyWaveDefaults(slot.Wave);
        ReadWaveFrames(stream, slot.Wave);
        // Any sample already in the slot is freed before the slot is replaced.
        FreeSample(key);
        Slots[key] = slot;
    }
}
