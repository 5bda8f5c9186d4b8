// AVX-512: sixteen frames a pass from a window of the sample.
#include "music/mix_kernels_shared.h"

#if defined(__x86_64__)
#include "app/value_helpers.h"

#include <algorithm>
#include <immintrin.h>
#include <limits>

// GCC 12's AVX-512 headers fill unused lanes from a self-initialised
// variable, which -Wmaybe-uninitialized reports at every use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

__attribute__((target("avx512f"))) inline __m512i DivUnityGain(__m512i x)
{
    const __m512i magic = _mm512_set1_epi32(GainDivMagic);
    const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(x, magic), 32);
    const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(x, 32), magic);
    const __m512i high = _mm512_mask_blend_epi32(0xAAAA, even, odd);
    return _mm512_sub_epi32(_mm512_srai_epi32(high, GainDivShift), _mm512_srai_epi32(x, 31));
}

__attribute__((target("avx512f"))) inline __mmask16 LowLanes(int32_t lanes)
{
    return lanes >= 16 ? __mmask16{0xFFFF} : lanes <= 0 ? __mmask16{0} : static_cast<__mmask16>((1u << lanes) - 1);
}

// Up to sixteen frames from Frames on; the lanes from Count on hold zero and
// read nothing.
__attribute__((target("avx512f"))) inline __m512i LoadFrames(const int* frames, int32_t count)
{
    return count >= 16 ? _mm512_loadu_si512(frames) : _mm512_maskz_loadu_epi32(LowLanes(count), frames);
}

// Up to eight frames of scaled samples added to their sums, or written over
// them with Replace. Lanes beyond Frames are not touched: the next pass
// reads them. Whole passes use plain loads and stores of their own width,
// since a load that overlaps an earlier masked store waits for that store to
// complete.
__attribute__((target("avx512f"))) inline void AddToSums(int32_t* sums, __m512i scaled, int32_t frames, bool replace)
{
    if (frames >= 8) {
        _mm512_storeu_si512(sums, replace ? scaled : _mm512_add_epi32(_mm512_loadu_si512(sums), scaled));
    } else if (frames == 4) {
        auto* out = reinterpret_cast<__m256i*>(sums);
        const __m256i half = _mm512_castsi512_si256(scaled);
        _mm256_storeu_si256(out, replace ? half : _mm256_add_epi32(_mm256_loadu_si256(out), half));
    } else {
        const __mmask16 mask = LowLanes(2 * frames);
        _mm512_mask_storeu_epi32(sums, mask,
                                 replace ? scaled : _mm512_add_epi32(_mm512_maskz_loadu_epi32(mask, sums), scaled));
    }
}

__attribute__((target("avx512f"))) inline __m512i Scale(__m256i pairs, __m512i gains)
{
    return DivUnityGain(_mm512_mullo_epi32(_mm512_cvtepi16_epi32(pairs), gains));
}

__attribute__((target("avx512f"))) inline void AddScaled(int32_t* sums, __m256i pairs, __m512i gains, int32_t frames,
                                                         bool replace)
{
    AddToSums(sums, Scale(pairs, gains), frames, replace);
}

// Up to sixteen frames; a half without frames is skipped entirely, since
// even an empty masked store holds up the next pass's loads.
__attribute__((target("avx512f"))) inline void AddPairs(int32_t* sums, __m512i pairs, __m512i gains, int32_t frames,
                                                        bool replace)
{
    AddScaled(sums, _mm512_castsi512_si256(pairs), gains, frames, replace);
    if (frames > 8) {
        AddScaled(sums + 16, _mm512_extracti64x4_epi64(pairs, 1), gains, frames - 8, replace);
    }
}

// The source frames one pass may take from: two loads and a permute cost a
// fraction of a gather.
constexpr int32_t WindowFrames = 32;

// As many output frames (16, 8 or 4) as always fit the window at this rate; 0: gather.
__attribute__((target("avx512f"))) int32_t FramesPerWindow(int32_t rate)
{
    for (int32_t frames = 16; frames >= 4; frames /= 2) {
        if (int64_t{UnityRate - 1} + int64_t{frames - 1} * rate < int64_t{WindowFrames} * UnityRate) {
            return frames;
        }
    }
    return 0;
}

// At slow rates each source frame feeds several output frames: the sixteen
// frames of a window are scaled once, and the scaled samples are permuted
// out to the output frames.
constexpr int32_t ScaledWindowFrames = 16;
constexpr int32_t MinScaledPass = 32;
constexpr int32_t MaxScaledPass = 128;

// Output frames a pass (a multiple of 8) whose sources always lie in the
// scaled window at this rate; 0 when that is fewer than MinScaledPass.
__attribute__((target("avx512f"))) int32_t FramesPerScaledWindow(int32_t rate)
{
    const int64_t frames = int64_t{ScaledWindowFrames - 1} * UnityRate / rate + 1;
    return frames < MinScaledPass ? 0 : static_cast<int32_t>(std::min<int64_t>(frames, MaxScaledPass) / 8 * 8);
}

// Gains up to this pass a 16-bit multiply-add as positive factors.
constexpr int32_t MaxShortGain = std::numeric_limits<int16_t>::max();

template <bool ShortGains>
__attribute__((target("avx512f,avx512bw"))) void MixScaledWindows(int32_t* sums, const TMixRun run, __m512i gains,
                                                                  int32_t perPass)
{
    const auto* frames = reinterpret_cast<const int*>(run.Data);
    // Lanes 2j and 2j + 1 take the left and right sample of output frame j.
    const __m512i pairOffsets = _mm512_mullo_epi32(_mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7),
                                                   _mm512_set1_epi32(run.Rate));
    // With short gains one multiply-add scales a side of all sixteen frames:
    // the left samples land in the first table, the right ones in the second.
    // Otherwise the frames' samples are scaled in order, eight frames a table.
    const __m512i sides = ShortGains ? _mm512_setr_epi32(0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16)
                                     : _mm512_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1);
    const __m512i leftGain = _mm512_set1_epi32(run.GainL);
    const __m512i rightGain = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(run.GainR) << 16));
    const __m512i groupAdvance = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(run.Rate) * 8));
    constexpr uint32_t fractionMask = UnityRate - 1;
    uint32_t first = PositionAt(run, 0);
    for (int32_t i = 0; i < run.Count; i += perPass) {
        const int32_t n = MinValue(run.Count - i, perPass);
        const auto k0 = static_cast<int32_t>(first >> RateFractionBits);
        const __m512i window = LoadFrames(frames + k0, WindowFramesToLoad(run, k0, ScaledWindowFrames, i + n - 1));
        __m512i low;
        __m512i high;
        if constexpr (ShortGains) {
            low = DivUnityGain(_mm512_madd_epi16(window, leftGain));
            high = DivUnityGain(_mm512_madd_epi16(window, rightGain));
        } else {
            low = Scale(_mm512_castsi512_si256(window), gains);
            high = Scale(_mm512_extracti64x4_epi64(window, 1), gains);
        }
        // Positions from the window's first frame on.
        __m512i positions =
            _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(first & fractionMask)), pairOffsets);
        for (int32_t g = 0; g < n; g += 8) {
            const __m512i source = ShortGains ? _mm512_srli_epi32(positions, RateFractionBits)
                                              : _mm512_slli_epi32(_mm512_srli_epi32(positions, RateFractionBits), 1);
            const __m512i lanes = _mm512_add_epi32(source, sides);
            AddToSums(sums + 2 * (i + g), _mm512_permutex2var_epi32(low, lanes, high), MinValue(n - g, 8), run.Replace);
            positions = _mm512_add_epi32(positions, groupAdvance);
        }
        first += static_cast<uint32_t>(perPass) * static_cast<uint32_t>(run.Rate);
    }
}

__attribute__((target("avx512f"))) void MixGathered(int32_t* sums, const TMixRun run, __m512i gains, __m512i offsets)
{
    const auto* frames = reinterpret_cast<const int*>(run.Data);
    __m512i positions = _mm512_add_epi32(_mm512_set1_epi32(run.Position), offsets);
    const __m512i advance = _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(run.Rate) * 16));
    for (int32_t i = 0; i < run.Count; i += 16) {
        const __m512i pairs = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), LowLanes(run.Count - i),
                                                          _mm512_srli_epi32(positions, RateFractionBits), frames, 4);
        AddPairs(sums + 2 * i, pairs, gains, MinValue(run.Count - i, 16), run.Replace);
        positions = _mm512_add_epi32(positions, advance);
    }
}

} // namespace

__attribute__((target("avx512f,avx512bw"))) void MixRun32Avx512(int32_t* sums, const TMixRun& given)
{
    // A copy, which the stores to the sums cannot alias.
    const TMixRun run = given;
    const auto* frames = reinterpret_cast<const int*>(run.Data);
    const __m512i gains =
        _mm512_setr_epi32(run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR,
                          run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR);
    const __m512i offsets = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                               _mm512_set1_epi32(run.Rate));
    if (const int32_t scaledPass = FramesPerScaledWindow(run.Rate); scaledPass > 0) {
        if (run.GainL <= MaxShortGain && run.GainR <= MaxShortGain) {
            MixScaledWindows<true>(sums, run, gains, scaledPass);
        } else {
            MixScaledWindows<false>(sums, run, gains, scaledPass);
        }
        return;
    }
    const int32_t perPass = FramesPerWindow(run.Rate);
    if (perPass == 0) {
        MixGathered(sums, run, gains, offsets);
        return;
    }
    const auto passAdvance = static_cast<uint32_t>(perPass) * static_cast<uint32_t>(run.Rate);
    uint32_t first = PositionAt(run, 0);
    for (int32_t i = 0; i < run.Count; i += perPass) {
        const int32_t n = MinValue(run.Count - i, perPass);
        const auto k0 = static_cast<int32_t>(first >> RateFractionBits);
        const int32_t loaded = WindowFramesToLoad(run, k0, WindowFrames, i + n - 1);
        const __m512i low = LoadFrames(frames + k0, loaded);
        const __m512i high = LoadFrames(frames + k0 + 16, loaded - 16);
        const __m512i positions = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(first)), offsets);
        const __m512i window = _mm512_sub_epi32(_mm512_srli_epi32(positions, RateFractionBits), _mm512_set1_epi32(k0));
        AddPairs(sums + 2 * i, _mm512_permutex2var_epi32(low, window, high), gains, n, run.Replace);
        first += passAdvance;
    }
}

__attribute__((target("avx512f"))) void StoreSumsAvx512(int16_t* samples, const int32_t* sums, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + i),
                            _mm512_cvtsepi32_epi16(_mm512_loadu_si512(sums + i)));
    }
    if (i < count) {
        const __mmask16 mask = LowLanes(count - i);
        _mm512_mask_cvtsepi32_storeu_epi16(samples + i, mask, _mm512_maskz_loadu_epi32(mask, sums + i));
    }
}

// Thirty-two samples a pass, held in registers over all the blocks.
__attribute__((target("avx512f"))) void SumBlocksAvx512(int32_t* sums, const int16_t* const* blocks, int32_t blockCount,
                                                        int32_t count)
{
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m512i low = _mm512_setzero_si512();
        __m512i high = _mm512_setzero_si512();
        for (int32_t b = 0; b < blockCount; ++b) {
            const auto* samples = reinterpret_cast<const __m256i*>(blocks[b] + i);
            low = _mm512_add_epi32(low, _mm512_cvtepi16_epi32(_mm256_loadu_si256(samples)));
            high = _mm512_add_epi32(high, _mm512_cvtepi16_epi32(_mm256_loadu_si256(samples + 1)));
        }
        _mm512_storeu_si512(sums + i, low);
        _mm512_storeu_si512(sums + i + 16, high);
    }
    for (; i + 8 <= count; i += 8) {
        __m256i sum = _mm256_setzero_si256();
        for (int32_t b = 0; b < blockCount; ++b) {
            const auto* samples = reinterpret_cast<const __m128i*>(blocks[b] + i);
            sum = _mm256_add_epi32(sum, _mm256_cvtepi16_epi32(_mm_loadu_si128(samples)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), sum);
    }
    SumBlocksFrom(sums, blocks, blockCount, i, count);
}

#pragma GCC diagnostic pop

bool HasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

#endif
