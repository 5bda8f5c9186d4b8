#pragma once
#include "music/wave_data.h"

#include <cstdint>

// One key of an instrument. Reserved bytes are kept and stored, never read.
struct TSampleSlot {
    uint8_t Reserved[32];
    TWaveData Wave; // the key has data while Wave.Data is set, also to an empty block of 0 frames
    int32_t VolumeOffset;
    int32_t PanOffset;
    int32_t Detune;
    uint8_t Reserved2[4];
    uint8_t LoopMode;       // 0 none; 1 while held and not percussive; 2 always
    uint8_t LoopModePad[3]; // stored with the slot like the reserved bytes
    int32_t LoopStart;
    int32_t LoopEnd;
    uint8_t Reserved3[16];
};
