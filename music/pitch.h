#pragma once
#include "music/system.h"
#include "music/wrapping_int.h"

#include <cstdint>

inline constexpr int32_t OctaveSemitones = 12;

// Pitch + 12 x Octave, the key of a pitch in an octave. A live source or a
// file may give any octave: the sum wraps in 32 bits.
inline int32_t OctavePitch(int32_t pitch, int32_t octave)
{
    return WrapAdd(pitch, WrapMul(OctaveSemitones, octave));
}

// Base * exp(Semitones * the factor whose bits are $3FAD9303FBB936F6). The
// factor is a hair below ln 2 / 12, so 12 semitones give a hair below 2 * Base.
double SemitonesToFrequency(double semitones, double base);

// The frequency factor of Note played with a sample whose reference key is
// Ref, under a tuning table whose step 0 lies on Key.
double TunedFrequency(int32_t note, int32_t ref, int32_t key, const double (&tuning)[TuningSteps], double base);
