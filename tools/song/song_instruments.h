#pragma once
#include <cstdint>

class TInstruments;

// The song's instruments, by index in the engine's collection.
enum SongInstrument : int32_t {
    EffectsInstrument, // laser and explosions, for the game's track 0
    EngineInstrument,  // the hum, for the game's track 1
    DrumInstrument,
    BassInstrument,
    PadInstrument,
    ArpInstrument,
    BellInstrument,
    SongInstrumentCount,
};

// Replaces the collection's items with the song's instruments and their samples.
void BuildInstruments(TInstruments& instruments);
