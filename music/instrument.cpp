/*
 * Keeps an instrument's per-key samples: SetSample copies frames into a block owned by the slot,
 * FreeSample releases it, and Clear resets the fields and every slot.
 */
#include "music/instrument.h"

#include <cstring>

namespace {

bool ValidKey(int32_t key)
{
    return key >= 0 && key < KeyCount;
}

} // namespace

TInstrument::TInstrument(TMusic* owner, int32_t id) : TMusicObject(owner, id)
{
    Clear();
}

TInstrument::~TInstrument()
{
    // Clear frees every slot's block, so the destructor releases all sample memory.
    Clear();
}

void TInstrument::Clear()
{
    Name.clear();
    VolumeOffset = 0;
    PanOffset = 0;
    FixedPitch = 0;
    Decay = DefaultDecay;
    Percussive = 0;
    FreeSamples();
    // This comes after FreeSamples, because resetting a slot first would drop its Data pointer
    // without freeing it.
    for (auto& slot : Slots)
        slot = TSampleSlot{};
}

void TInstrument::SetSample(int32_t key, const void* frames, int32_t count)
{
    if (!ValidKey(key))
        return;
    TWaveData& wave = Slots[key].Wave;
    // No frames leave the key without data, also where a stored empty block was.
    if (wave.Data && (wave.Length != count || count <= 0)) {
        delete[] wave.Data;
        wave.Data = nullptr;
    }
    wave.Length = count;
    if (count <= 0)
        return;
    if (!wave.Data)
        wave.Data = new int16_t[static_cast<size_t>(count) * 2];
    // Count x 4 bytes: two 16-bit samples per frame.
    std::memcpy(wave.Data, frames, static_cast<size_t>(TWaveData::FramesToBytes(count)));
}

void TInstrument::FreeSample(int32_t key)
{
    if (!ValidKey(key))
        return;
    TWaveData& wave = Slots[key].Wave;
    delete[] wave.Data;
    wave.Data = nullptr;
}

void TInstrument::FreeSamples()
{
    for (int32_t key = 0; key < KeyCount; ++key)
        FreeSample(key);
}
