#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The program's one random generator. Every function takes its lock, so the
// audio thread and the user-interface thread may draw at the same time.

// Uniform over 0..Range-1; 0 when Range is 0 or less.
int32_t Random(int32_t range);
void RandSeed(uint32_t seed);
// Seeds from the millisecond tick count.
void RandomizeFromTicks();
inline void Randomize()
{
    RandomizeFromTicks();
}

// Tests fix the generator: while a script is set, each 32-bit output of the
// generator is the script's next value (Random(N) of a value below N is that
// value), from its start again after its end. An empty script ends it.
void UseScriptedDraws(std::vector<uint32_t> values);
// The outputs taken from the script since it was set.
std::size_t ScriptedDrawsTaken();
