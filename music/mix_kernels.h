#pragma once
#include <cstdint>
#include <span>

// Adds Count frames of one voice, without loop or end tests, to interleaved
// left/right sums: frame i reads sample frame (Position + i * Rate) >> 11 and
// adds (sample * gain) div 768 per side. Position + (Count - 1) * Rate must
// address a frame inside Data.
//
// The 32-bit kernels need both gains in 0..MaxNarrowGain, where every product
// and a full table of voices summed fit in 32 bits.
using TMixRun32 = void (*)(int32_t* sums, const int16_t* data, int32_t position, int32_t rate, int32_t count,
                           int32_t gainL, int32_t gainR);

inline constexpr int32_t MaxNarrowGain = 65535;

struct TMixKernel {
    const char* Name;
    TMixRun32 Run;
    bool (*Supported)();
};

// Every variant this build has, plainest first.
std::span<const TMixKernel> MixKernels();
// The fastest variant this processor runs, chosen once.
TMixRun32 ActiveMixKernel();

// Any gains at or above 0; 64-bit products and sums.
void MixRun64(int64_t* sums, const int16_t* data, int32_t position, int32_t rate, int32_t count, int32_t gainL,
              int32_t gainR);
