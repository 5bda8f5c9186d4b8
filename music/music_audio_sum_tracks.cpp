#include "music/music_audio_sum_tracks.h"

#include "app/value_helpers.h"
#include "music/mix_kernels.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t PanRange = 1024;

// Sums of a full table of 16-bit samples are exact in 32 bits.
static_assert(int64_t{MixTableSize} * -int64_t{MinSample} <= std::numeric_limits<int32_t>::max());

// V x (1024 -/+ P) div 1024 as 32-bit arithmetic gives it, wrap included,
// without the overflow being undefined here; a negative gain is silence.
int64_t SideGain(int32_t volume, int64_t panTowards)
{
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(volume) * panTowards));
    return std::max<int32_t>(product / static_cast<int32_t>(PanRange), 0);
}

int16_t ScaleAndClamp(int64_t sum, int64_t gain)
{
    return ClampToSample(sum * gain / FullVolume);
}

} // namespace

void MixSynths(const TSynth* const* entries, int32_t count, const TSynthParams& master, int32_t channelMode,
               TStereoFrame* buffer, int32_t frames)
{
    frames = std::clamp(frames, 0, MaxFramesPerBuffer);
    const int32_t sampleCount = 2 * frames;
    const TMixKernel& kernel = ActiveMixKernel();
    const int32_t summed = std::clamp(count, 0, MixTableSize);
    const int16_t* blocks[MixTableSize];
    for (int32_t e = 0; e < summed; ++e) {
        blocks[e] = &entries[e]->Output[0].Left;
    }
    alignas(64) int32_t sums[2 * MaxFramesPerBuffer];
    kernel.Sum(sums, blocks, summed, sampleCount);
    const int64_t gainL = SideGain(master.Volume, PanRange - master.Pan);
    const int64_t gainR = SideGain(master.Volume, PanRange + master.Pan);
    if (channelMode == 1) {
        for (int32_t f = 0; f < frames; ++f) {
            std::swap(sums[2 * f], sums[2 * f + 1]);
        }
    }
    // The master synthesiser's usual volume and pan leave the sums as they are.
    if (gainL == FullVolume && gainR == FullVolume && (channelMode == 0 || channelMode == 1)) {
        kernel.Store(&buffer[0].Left, sums, sampleCount);
        return;
    }
    const int64_t gainFirst = channelMode == 1 ? gainR : gainL;
    const int64_t gainSecond = channelMode == 1 ? gainL : gainR;
    for (int32_t f = 0; f < frames; ++f) {
        const int16_t first = ScaleAndClamp(sums[2 * f], gainFirst);
        const int16_t second = ScaleAndClamp(sums[2 * f + 1], gainSecond);
        if (channelMode == 0 || channelMode == 1) {
            buffer[f] = {first, second};
        } else {
            const auto mean = static_cast<int16_t>((first + second) / 2);
            buffer[f] = {mean, mean};
        }
    }
}
