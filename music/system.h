#pragma once
#include "music/music_object.h"

#include <cstdint>

inline constexpr int32_t TuningSteps = 24;

// A tuning system: offsets in semitones that bend each step of a 24-step
// cycle away from equal temperament.
class TSystem final : public TMusicObject {
public:
    TSystem(TMusic* owner, int32_t id);
    ~TSystem() override;

    // Name and every Tuning entry to zero; the comment and reserved fields stay.
    void Clear() override;
    std::string GetTypeName() const override { return "System"; }
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;

    uint8_t Reserved = 0;
    uint32_t Reserved2 = 0;
    uint8_t Reserved3[28] = {};
    double Tuning[TuningSteps] = {};
};
