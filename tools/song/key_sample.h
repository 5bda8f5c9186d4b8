#pragma once
#include "tools/song/sound.h"

#include <cstdint>

class TInstrument;

// One key of an instrument as the song stores it: the sound recorded at that key's pitch and its loop.
struct KeySample {
    int32_t Key;
    Sound Audio;
    uint8_t LoopMode = 0; // 0 none, 1 while held, 2 always
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
};

// Samples are stored at 16 kHz: the default output rate of 8 kHz then plays a sample at its own pitch
// by taking every second frame, and 44.1 kHz still gets a smooth picture of it.
inline constexpr int32_t StoredRate = 16000;

// The highest partial a tonal sound may hold at its key when notes play it up to SemitonesUp above: at
// 8 kHz output nothing may reach 4 kHz, where it would fold back as an unrelated tone.
double ToneLimit(double semitonesUp);

// Puts the sample on its key of the instrument, with its rate and loop.
void PutKeySample(TInstrument& instrument, const KeySample& sample);
