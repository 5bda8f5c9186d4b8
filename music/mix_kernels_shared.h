#pragma once
// What the mix kernels of every instruction set share; for the mix_kernels_*
// files only.
#include "music/mix_kernels.h"
#include "music/synth.h"

#include <cstdint>

inline constexpr int FractionBits = 11;

// The position of output frame I; below 2^31 for every frame the run reads,
// though I * Rate alone may not be.
inline uint32_t PositionAt(const TMixRun& run, int32_t i)
{
    return static_cast<uint32_t>(run.Position) + static_cast<uint32_t>(i) * static_cast<uint32_t>(run.Rate);
}

inline int32_t FrameAt(const TMixRun& run, int32_t i)
{
    return static_cast<int32_t>(PositionAt(run, i) >> FractionBits);
}

// How many of the WindowFrames source frames from K0 a pass whose last output
// frame is Last loads: all of them, or near the end of the data only those up
// to the last one the pass reads, since no frame from Frames on may be read.
inline int32_t WindowFramesToLoad(const TMixRun& run, int32_t k0, int32_t windowFrames, int32_t last)
{
    return k0 + windowFrames <= run.Frames ? windowFrames : FrameAt(run, last) - k0 + 1;
}

// x div 768 truncated, for every 32-bit x: the high half of x * M, shifted
// right by 7, plus one for negative x.
inline constexpr int32_t Div768Magic = 0x2AAAAAAB;
inline constexpr int Div768Shift = 7;

// The plain loops, which the vector kernels also finish their runs with.
// Frames From..Count-1 of the run.
void MixFramesPlain(int32_t* sums, TMixRun run, int32_t from);
void MixRun32Plain(int32_t* sums, const TMixRun& run);
void StoreSumsPlain(int16_t* samples, const int32_t* sums, int32_t count);
void SumBlocksPlain(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count);
// Samples From..Count-1 of the blocks.
void SumBlocksFrom(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t from, int32_t count);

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
