#pragma once
#include "music/music_object.h"
#include "music/sample_slot.h"

#include <cstdint>

inline constexpr int32_t KeyCount = 128;
inline constexpr uint16_t DefaultDecay = 48;

// A set of samples, one per key 0..127. The instrument owns each slot's
// frames; a voice reads them while it sounds, so they change only under
// EngineLock while the devices are open.
class TInstrument final : public TMusicObject {
public:
    TInstrument(TMusic* owner, int32_t id);
    ~TInstrument() override;

    // Name, offsets, decay and every slot back to their defaults; the comment
    // and the instrument's reserved bytes stay.
    void Clear() override;
    std::string GetTypeName() const override { return "Instrument"; }
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;

    // Stores a copy of Count frames as key Key's sample; a block of the same
    // length is reused. Keys outside 0..127 are ignored.
    void SetSample(int32_t key, const void* frames, int32_t count);
    // The slot keeps its Length but has no data. Keys outside 0..127 are ignored.
    void FreeSample(int32_t key);
    void FreeSamples();

    uint8_t Reserved[112] = {};
    int32_t VolumeOffset = 0;
    int32_t PanOffset = 0;
    uint16_t FixedPitch = 0; // non-zero: notes do not follow chords
    uint16_t Reserved2 = 0;
    uint16_t Decay = 0;
    uint8_t Percussive = 0;
    uint8_t Reserved3 = 0;
    TSampleSlot Slots[KeyCount] = {};
};
