/*
 * Mixes the output blocks of several synthesisers into one stereo buffer: each frame is summed
 * across all entries in 64 bits, then each side is scaled by a gain from the master volume and
 * pan, clamped to 16 bits and placed by channel mode.
 */
#include "music/music_audio_mix.h"

#include <algorithm>

namespace {

constexpr int64_t PanRange = 1024;
constexpr int64_t VolumeUnit = 128;
constexpr int64_t SampleMin = -32768;
constexpr int64_t SampleMax = 32767;

// V x (1024 -/+ P) div 1024 as 32-bit arithmetic gives it, wrap included,
// without the overflow being undefined here; a negative gain is silence.
int64_t SideGain(int32_t volume, int64_t panTowards)
{
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(volume) * panTowards));
    return std::max<int32_t>(product / static_cast<int32_t>(PanRange), 0);
}

int16_t ScaleAndClamp(int64_t sum, int64_t gain)
{
    return static_cast<int16_t>(std::clamp(sum * gain / VolumeUnit, SampleMin, SampleMax));
}

} // namespace

void MixSynths(const TSynth* const* entries, int32_t count, const TSynthParams& master, int32_t channelMode,
               TStereoFrame* buffer, int32_t frames)
{
    // Clamped so the fixed sum arrays are never overrun; zero or negative frames write nothing.
    frames = std::clamp(frames, 0, MaxFramesPerBuffer);
    int64_t sumsL[MaxFramesPerBuffer] = {};
    int64_t sumsR[MaxFramesPerBuffer] = {};
    for (int32_t e = 0; e < count; ++e) {
        const TStereoFrame* output = entries[e]->Output;
        for (int32_t f = 0; f < frames; ++f) {
            sumsL[f] += output[f].Left;
            sumsR[f] += output[f].Right;
        }
    }
    // With volume 128 and pan 512, the left gain is 128 x 512 / 1024 = 64 and the right 192, so
    // the left side halves and the right grows by half.
    const int64_t gainL = SideGain(master.Volume, PanRange - master.Pan);
    const int64_t gainR = SideGain(master.Volume, PanRange + master.Pan);
    for (int32_t f = 0; f < frames; ++f) {
        const int16_t left = ScaleAndClamp(sumsL[f], gainL);
        const int16_t right = ScaleAndClamp(sumsR[f], gainR);
        if (channelMode == 0) {
            buffer[f] = {left, right};
        } else if (channelMode == 1) {
            buffer[f] = {right, left};
        } else {
            const auto mean = static_cast<int16_t>((left + right) / 2);
            buffer[f] = {mean, mean};
        }
    }
}
