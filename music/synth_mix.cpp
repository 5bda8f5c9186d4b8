#include "app/value_helpers.h"
#include "music/mix_kernels.h"
#include "music/synth.h"
#include "music/wrapping_int.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

// The kernels see the output block as interleaved samples.
static_assert(sizeof(TStereoFrame) == 2 * sizeof(int16_t) && offsetof(TStereoFrame, Right) == sizeof(int16_t));

namespace {

// A 32-bit position with its fraction bits that addresses a frame below this
// one stays representable when any rate is added; longer samples play this
// many frames and end there.
constexpr int32_t MaxPlayableFrames = std::numeric_limits<int32_t>::max() / UnityRate;

bool Loops(const TVoice& voice)
{
    return voice.LoopMode == 2 || (voice.LoopMode == 1 && !voice.Released && !voice.Percussive);
}

// The narrow sums are written by the first narrow voice rather than cleared
// and added to; the wide ones are cleared by the first wide voice.
struct TMixSums {
    alignas(64) int32_t Narrow[2 * MaxFramesPerBuffer];
    int64_t Wide[2 * MaxFramesPerBuffer];
    bool AnyNarrow;
    bool AnyWide;
};

// Mixes one voice as runs between its loop jumps, so the kernels test
// neither the loop nor the end of the sample frame by frame.
void MixVoice(TVoice& voice, TMixSums& sums, int32_t frameCount, TMixRun32 kernel)
{
    const int16_t* data = voice.Wave->Data;
    const bool loops = Loops(voice);
    const int32_t playable = MinValue(voice.Wave->Length, MaxPlayableFrames);
    // A loop that ends beyond the data loops at the end of the data.
    const int32_t loopEnd = MinValue(voice.LoopEnd, playable);
    const int32_t limit = loops ? loopEnd : playable;
    const int32_t rate = MaxValue(voice.CurrentRate, 1);
    const int32_t gainL = voice.CurrentGainL;
    const int32_t gainR = voice.CurrentGainR;
    const bool narrow = gainL <= MaxNarrowGain && gainR <= MaxNarrowGain;
    if (!narrow && !sums.AnyWide) {
        std::memset(sums.Wide, 0, sizeof(int64_t) * 2 * static_cast<size_t>(frameCount));
        sums.AnyWide = true;
    }
    int32_t position = voice.Position;
    int32_t frame = 0;
    while (frame < frameCount) {
        int32_t k = position / UnityRate;
        if (loops && k >= loopEnd) {
            // The fraction of the position is dropped at the jump.
            position = SaturateToInt32(int64_t{voice.LoopStart} * UnityRate);
            k = voice.LoopStart;
        }
        if (position < 0 || k >= limit) {
            voice.GainL = 0;
            voice.GainR = 0;
            break;
        }
        // The frames before the limit, without a division when the rest of the buffer fits.
        const int64_t room = int64_t{limit} * UnityRate - position;
        const int32_t rest = frameCount - frame;
        const int32_t count = room > int64_t{rest - 1} * rate
                                  ? rest
                                  : static_cast<int32_t>(std::min<int64_t>((room + rate - 1) / rate, rest));
        const TMixRun run{data, playable, position, rate, count, gainL, gainR, narrow && !sums.AnyNarrow};
        if (narrow) {
            kernel(sums.Narrow + 2 * frame, run);
        } else {
            MixRun64(sums.Wide + 2 * frame, run);
        }
        position = SaturateToInt32(position + int64_t{count} * rate);
        frame += count;
    }
    if (narrow && !sums.AnyNarrow) {
        std::fill(sums.Narrow + 2 * frame, sums.Narrow + 2 * frameCount, 0);
        sums.AnyNarrow = true;
    }
    voice.Position = position;
}

} // namespace

void TSynth::MixVoices(int32_t frameCount)
{
    if (frameCount <= 0) {
        return;
    }
    if (VoiceCount == 0) {
        if (frameCount > SilentFrames) {
            std::memset(Output, 0, sizeof(TStereoFrame) * static_cast<size_t>(frameCount));
            SilentFrames = frameCount;
        }
        return;
    }
    SilentFrames = 0;
    TMixSums sums;
    const int32_t sampleCount = 2 * frameCount;
    sums.AnyNarrow = false;
    sums.AnyWide = false;
    const TMixKernel& kernel = ActiveMixKernel();
    for (int32_t i = 0; i < VoiceCount; ++i) {
        TVoice& voice = Voices[i];
        if (voice.Wave != nullptr && voice.Wave->Data != nullptr) {
            MixVoice(voice, sums, frameCount, kernel.Run);
        }
    }
    if (!sums.AnyNarrow) {
        std::fill_n(sums.Narrow, sampleCount, 0);
    }
    if (sums.AnyWide) {
        for (int32_t f = 0; f < frameCount; ++f) {
            Output[f].Left = ClampToSample(sums.Narrow[2 * f] + sums.Wide[2 * f]);
            Output[f].Right = ClampToSample(sums.Narrow[2 * f + 1] + sums.Wide[2 * f + 1]);
        }
        return;
    }
    kernel.Store(&Output[0].Left, sums.Narrow, sampleCount);
}
