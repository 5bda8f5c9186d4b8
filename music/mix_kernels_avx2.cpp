// AVX2: eight frames a pass, gathered or read from a window of the sample.
#include "music/mix_kernels_shared.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

// Divides each lane by UnityGain with the shared magic. _mm256_mul_epi32 multiplies only the even
// lanes, so the odd lanes are shifted down for a second multiply. The blend keeps the even
// products' high halves (shifted down) and the odd products' high halves (in place), and
// subtracting x >> 31 adds one for negative lanes.
__attribute__((target("avx2"))) inline __m256i DivUnityGain(__m256i x)
{
    const __m256i magic = _mm256_set1_epi32(GainDivMagic);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(x, magic), 32);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(x, 32), magic);
    const __m256i high = _mm256_blend_epi32(even, odd, 0b10101010);
    return _mm256_sub_epi32(_mm256_srai_epi32(high, GainDivShift), _mm256_srai_epi32(x, 31));
}

// Scales four stereo frames: the eight 16-bit samples widen to 32 bits, take the alternating
// left/right gains, and are added to the eight sums from Sums on, or written over them with
// Replace.
__attribute__((target("avx2"))) inline void AddScaled(int32_t* sums, __m128i pairs, __m256i gains, bool replace)
{
    auto* out = reinterpret_cast<__m256i*>(sums);
    const __m256i scaled = DivUnityGain(_mm256_mullo_epi32(_mm256_cvtepi16_epi32(pairs), gains));
    _mm256_storeu_si256(out, replace ? scaled : _mm256_add_epi32(_mm256_loadu_si256(out), scaled));
}

// Eight output frames a pass. Up to 4388 rate units (a little over two
// octaves up) their source frames lie in a 16-frame window, which two loads
// and two permutes fetch; faster rates gather.
constexpr int32_t Avx2WindowFrames = 16;
// The first position's fraction is at most UnityRate - 1. So the eighth frame lies at most
// (UnityRate - 1 + 7 * Rate) >> RateFractionBits frames past the first, which stays below 16 while
// 7 * Rate <= 15 * UnityRate.
constexpr int32_t Avx2MaxWindowRate = (Avx2WindowFrames * UnityRate - UnityRate) / 7;

__attribute__((target("avx2"))) inline __m256i FirstLanes(int32_t lanes)
{
    // Lanes below Lanes are all ones and the rest zero, so zero or fewer lanes give an empty mask
    // and eight or more a full one.
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The window's frames from Frames on in Low and High, or only the first Count
// of them, the other lanes zero and not read.
__attribute__((target("avx2"))) inline void LoadWindow(const int* frames, int32_t count, __m256i& low, __m256i& high)
{
    if (count >= Avx2WindowFrames) {
        low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames));
        high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frames + 8));
    } else {
        // Masked-off lanes read no memory, so a short window never reads from Frames on; with
        // Count at most 8 the high load is empty.
        low = _mm256_maskload_epi32(frames, FirstLanes(count));
        high = _mm256_maskload_epi32(frames + 8, FirstLanes(count - 8));
    }
}

} // namespace

__attribute__((target("avx2"))) void MixRun32Avx2(int32_t* sums, const TMixRun& given)
{
    // A copy, which the stores to the sums cannot alias.
    const TMixRun run = given;
    const auto* frames = reinterpret_cast<const int*>(run.Data);
    const __m256i gains =
        _mm256_setr_epi32(run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR, run.GainL, run.GainR);
    const __m256i offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(run.Rate));
    const auto passAdvance = static_cast<uint32_t>(run.Rate) * 8;
    const bool windowed = run.Rate <= Avx2MaxWindowRate;
    const __m256i eight = _mm256_set1_epi32(8);
    // Positions stay unsigned so that they wrap as PositionAt's do, and the shifts below are
    // logical.
    uint32_t first = PositionAt(run, 0);
    int32_t i = 0;
    for (; i + 8 <= run.Count; i += 8) {
        const __m256i positions = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(first)), offsets);
        const __m256i indexes = _mm256_srli_epi32(positions, RateFractionBits);
        __m256i pairs;
        if (windowed) {
            const auto k0 = static_cast<int32_t>(first >> RateFractionBits);
            __m256i low;
            __m256i high;
            // The pass's last frame, i + 7, limits the load where the window would run past
            // Frames.
            LoadWindow(frames + k0, WindowFramesToLoad(run, k0, Avx2WindowFrames, i + 7), low, high);
            const __m256i window = _mm256_sub_epi32(indexes, _mm256_set1_epi32(k0));
            const __m256i inLow = _mm256_cmpgt_epi32(eight, window);
            // Each permute uses only the index's low three bits, so index 10 picks lane 2 of both
            // registers. The blend keeps the low register's pick for indexes below eight and the
            // high register's otherwise.
            pairs = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(high, window),
                                       _mm256_permutevar8x32_epi32(low, window), inLow);
        } else {
            pairs = _mm256_i32gather_epi32(frames, indexes, 4);
        }
        // The low half feeds frames i..i+3 at sums from 2 * i; the high half feeds frames
        // i+4..i+7, eight sums further on.
        AddScaled(sums + 2 * i, _mm256_castsi256_si128(pairs), gains, run.Replace);
        AddScaled(sums + 2 * i + 8, _mm256_extracti128_si256(pairs, 1), gains, run.Replace);
        first += passAdvance;
    }
    MixFramesPlain(sums, run, i);
}

// Saturating packs work within 128-bit lanes; the permute puts the two
// lanes' halves back in order.
__attribute__((target("avx2"))) void StoreSumsAvx2(int16_t* samples, const int32_t* sums, int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + i + 8));
        // Within each 128-bit lane the pack gives low 0-3 then high 0-3, and low 4-7 then high
        // 4-7. Putting the 64-bit quarters in order 0, 2, 1, 3 gives the sixteen samples in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0b11011000);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(samples + i), packed);
    }
    // At most one group of eight is left, and it is packed in 128-bit registers; fewer than eight
    // go to the plain loop.
    for (; i + 8 <= count; i += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), _mm_packs_epi32(low, high));
    }
    StoreSumsPlain(samples + i, sums + i, count - i);
}

// Sixteen samples a pass, held in registers over all the blocks.
__attribute__((target("avx2"))) void SumBlocksAvx2(int32_t* sums, const int16_t* const* blocks, int32_t blockCount,
                                                   int32_t count)
{
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        // Sums are written, not added to, so with no blocks every sum comes out zero.
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (int32_t b = 0; b < blockCount; ++b) {
            const auto* samples = reinterpret_cast<const __m128i*>(blocks[b] + i);
            low = _mm256_add_epi32(low, _mm256_cvtepi16_epi32(_mm_loadu_si128(samples)));
            high = _mm256_add_epi32(high, _mm256_cvtepi16_epi32(_mm_loadu_si128(samples + 1)));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 8), high);
    }
    for (; i + 4 <= count; i += 4) {
        __m128i sum = _mm_setzero_si128();
        for (int32_t b = 0; b < blockCount; ++b) {
            const auto* samples = reinterpret_cast<const __m128i*>(blocks[b] + i);
            sum = _mm_add_epi32(sum, _mm_cvtepi16_epi32(_mm_loadl_epi64(samples)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), sum);
    }
    SumBlocksFrom(sums, blocks, blockCount, i, count);
}

// Called during static initialisation through ChooseKernel, where __builtin_cpu_init must run
// before __builtin_cpu_supports.
bool HasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif
