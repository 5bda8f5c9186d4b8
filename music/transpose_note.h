#pragma once
#include <cstdint>

// Bit c is set for the white-key pitch classes C, D, E, F, G, A, B.
inline constexpr int32_t WhiteKeyMask = 2741;
// The step from a white key to the next white key up or down, by pitch class;
// the black-key entries are never used.
inline constexpr int16_t DiatonicUp[12] = {2, 0, 2, 0, 1, 2, 0, 2, 0, 2, 0, 1};
inline constexpr int16_t DiatonicDown[12] = {-1, 0, -2, 0, -2, -1, 0, -2, 0, -2, 0, -2};

// A note at or above 0 whose pitch class is C, D, E, F, G, A or B.
inline bool IsWhiteKey(int32_t note)
{
    return note >= 0 && ((WhiteKeyMask >> (note % 12)) & 1) != 0;
}

// Moves Note by Steps semitones, or, when Diatonic and Note is a white key,
// by one white key per two Steps (rounded up). The result is 0..127.
int32_t TransposeNote(int32_t note, int32_t steps, bool diatonic);
