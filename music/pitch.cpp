/*
 * Converts notes to frequencies by exponentiating semitone offsets, with a tuning table adding a
 * per-step correction.
 */
#include "music/pitch.h"

#include <bit>
#include <cmath>

namespace {

constexpr double SemitoneFactor = std::bit_cast<double>(uint64_t{0x3FAD9303FBB936F6});

} // namespace

double SemitonesToFrequency(double semitones, double base)
{
    return base * std::exp(semitones * SemitoneFactor);
}

double TunedFrequency(int32_t note, int32_t ref, int32_t key, const double (&tuning)[TuningSteps], double base)
{
    // 64-bit so that no pair of notes overflows the difference.
    const int64_t distance = int64_t{note} - key;
    // Note 58 with key 60 gives distance -2, remainder -2, and step 10 after wrapping.
    int64_t step = distance % TuningSteps;
    if (distance < 0)
        step = (step + TuningSteps) % TuningSteps;
    return SemitonesToFrequency(static_cast<double>(int64_t{note} - ref) + tuning[step], base);
}
