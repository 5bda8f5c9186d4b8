#pragma once
// What the mix kernels of every instruction set share; for the mix_kernels_*
// files only.
#include "music/mix_kernels.h"
#include "music/synth.h"

#include <cstdint>

// Every product of a sample and a narrow gain, and the sum of a full voice
// table of them, fits the 32-bit kernels' lanes.
static_assert(int64_t{MinSample} * MaxNarrowGain >= INT32_MIN);
static_assert(int64_t{MaxVoices} * (int64_t{MinSample} * MaxNarrowGain / UnityGain) >= INT32_MIN);

// The position of output frame I; below 2^31 for every frame the run reads,
// though I * Rate alone may not be.
inline uint32_t PositionAt(const TMixRun& run, int32_t i)
{
    return static_cast<uint32_t>(run.Position) + static_cast<uint32_t>(i) * static_cast<uint32_t>(run.Rate);
}

inline int32_t FrameAt(const TMixRun& run, int32_t i)
{
    return static_cast<int32_t>(PositionAt(run, i) >> RateFractionBits);
}

// How many of the WindowFrames source frames from K0 a pass whose last output
// frame is Last loads: all of them, or near the end of the data only those up
// to the last one the pass reads, since no frame from Frames on may be read.
inline int32_t WindowFramesToLoad(const TMixRun& run, int32_t k0, int32_t windowFrames, int32_t last)
{
    return k0 + windowFrames <= run.Frames ? windowFrames : FrameAt(run, last) - k0 + 1;
}

// x div UnityGain truncated, for every 32-bit x: the high half of
// x * GainDivMagic, shifted right by GainDivShift, plus one for negative x.
// The magic is 2^(32 + shift) / UnityGain rounded up; what the rounding adds,
// times any 32-bit x, must stay within one step of the quotient.
inline constexpr int GainDivShift = 7;
inline constexpr int64_t GainDivScale = int64_t{1} << (32 + GainDivShift);
inline constexpr int64_t GainDivMagicWide = (GainDivScale + UnityGain - 1) / UnityGain;
static_assert(GainDivMagicWide <= INT32_MAX, "the magic is a signed 32-bit factor");
static_assert((GainDivMagicWide * UnityGain - GainDivScale) * (int64_t{1} << 31) <= GainDivScale,
              "the magic divides every 32-bit sum exactly");
inline constexpr int32_t GainDivMagic = static_cast<int32_t>(GainDivMagicWide);

// The plain loops that the vector kernels finish their runs with; inline, so
// that each kernel compiles them for its own instruction set.
// Frames From..Count-1 of the run.
inline void MixFramesPlain(int32_t* sums, const TMixRun run, int32_t from)
{
    for (int32_t i = from; i < run.Count; ++i) {
        const int32_t k = FrameAt(run, i);
        const int32_t left = run.Data[2 * k] * run.GainL / UnityGain;
        const int32_t right = run.Data[2 * k + 1] * run.GainR / UnityGain;
        sums[2 * i] = (run.Replace ? 0 : sums[2 * i]) + left;
        sums[2 * i + 1] = (run.Replace ? 0 : sums[2 * i + 1]) + right;
    }
}

inline void StoreSumsPlain(int16_t* samples, const int32_t* sums, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        samples[i] = ClampToSample(sums[i]);
    }
}

// Samples From..Count-1 of the blocks.
inline void SumBlocksFrom(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t from, int32_t count)
{
    for (int32_t i = from; i < count; ++i) {
        int32_t sum = 0;
        for (int32_t b = 0; b < blockCount; ++b) {
            sum += blocks[b][i];
        }
        sums[i] = sum;
    }
}

// The plain kernel's own entries.
void MixRun32Plain(int32_t* sums, const TMixRun& run);
void SumBlocksPlain(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count);

// The vector kernels, each in a file of its own; a processor runs them only
// where their Supported says so.
#if defined(__x86_64__)
void MixRun32Avx2(int32_t* sums, const TMixRun& run);
void StoreSumsAvx2(int16_t* samples, const int32_t* sums, int32_t count);
void SumBlocksAvx2(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count);
bool HasAvx2();

void MixRun32Avx512(int32_t* sums, const TMixRun& run);
void StoreSumsAvx512(int16_t* samples, const int32_t* sums, int32_t count);
void SumBlocksAvx512(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count);
bool HasAvx512();
#endif
