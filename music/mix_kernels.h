#pragma once
#include <cstdint>
#include <span>

// One stretch of one voice without loop or end tests: output frame i reads
// sample frame (Position + i * Rate) >> RateFractionBits and adds
// (sample * gain) div UnityGain per side to the interleaved left/right sums,
// or with Replace writes it there (the sums hold nothing yet). Every frame the
// stretch reads lies below Frames, the frames at Data that may be read at all.
struct TMixRun {
    const int16_t* Data;
    int32_t Frames;
    int32_t Position;
    int32_t Rate;
    int32_t Count;
    int32_t GainL;
    int32_t GainR;
    bool Replace;
};

// The 32-bit kernels need both gains in 0..MaxNarrowGain, where every product
// and a full table of voices summed fit in 32 bits.
inline constexpr int32_t MaxNarrowGain = 65535;

using TMixRun32 = void (*)(int32_t* sums, const TMixRun& run);

// Count interleaved samples: each 32-bit sum clamped to MinSample..MaxSample.
using TStoreSums = void (*)(int16_t* samples, const int32_t* sums, int32_t count);
// Sums[i] := the sum of Blocks[b][i] over the BlockCount blocks, for Count
// interleaved samples; exact for up to 65,536 blocks.
using TSumBlocks = void (*)(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count);

// One instruction set's way of mixing; every variant gives the same results.
struct TMixKernel {
    const char* Name;
    TMixRun32 Run;
    TStoreSums Store;
    TSumBlocks Sum;
    bool (*Supported)();
};

// Every variant this build has, plainest first.
std::span<const TMixKernel> MixKernels();
// The variant the mix uses: the fastest this processor runs, chosen before
// main, unless UseMixKernel chose another.
const TMixKernel& ActiveMixKernel();
// Makes Kernel, which this processor must run, the one the mix uses; none
// goes back to the fastest. For tests and benchmarks, between renders.
void UseMixKernel(const TMixKernel* kernel);

// Any gains at or above 0: 64-bit products and sums.
void MixRun64(int64_t* sums, const TMixRun& run);
