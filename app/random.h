#pragma once
#include <cstdint>

// The program's one random generator. Every function takes its lock, so the
// audio thread and the user-interface thread may draw at the same time.

// Uniform over 0..Range-1; 0 when Range is 0 or less.
int32_t Random(int32_t range);
// Uniform over [0, 1).
double RandomReal();
void RandSeed(uint32_t seed);
// Seeds from the millisecond tick count.
void RandomizeFromTicks();
inline void Randomize() { RandomizeFromTicks(); }
