#pragma once
#include "music/instrument.h"
#include "music/music_collection.h"

// The song's instruments. Whenever one is added while instrument 0 has no
// sample on key 0, that key gets the built-in sine wave.
class TInstruments final : public TMusicCollection {
public:
    explicit TInstruments(TMusic* owner);
    ~TInstruments() override = default;

    std::string GetTypeName() const override { return "Instruments"; }
    int32_t AddItem(int32_t id) override;
    TInstrument* Items(int32_t index) { return static_cast<TInstrument*>(GetItem(index)); }
};
