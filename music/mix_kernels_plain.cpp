/*
 * Holds the scalar kernel entries. MixRun64 widens products and sums to 64 bits, so any gain at or
 * above zero fits.
 */
#include "music/mix_kernels_shared.h"

void MixRun32Plain(int32_t* sums, const TMixRun& run)
{
    MixFramesPlain(sums, run, 0);
}

void SumBlocksPlain(int32_t* sums, const int16_t* const* blocks, int32_t blockCount, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        sums[i] = 0;
    }
    for (int32_t b = 0; b < blockCount; ++b) {
        for (int32_t i = 0; i < count; ++i) {
            sums[i] += blocks[b][i];
        }
    }
}

void MixRun64(int64_t* sums, const TMixRun& run)
{
    for (int32_t i = 0; i < run.Count; ++i) {
        const int32_t k = FrameAt(run, i);
        // Each side is divided after the widened multiply, truncating toward zero like the 32-bit
        // kernels.
        sums[2 * i] += int64_t{run.Data[2 * k]} * run.GainL / UnityGain;
        sums[2 * i + 1] += int64_t{run.Data[2 * k + 1]} * run.GainR / UnityGain;
    }
}
