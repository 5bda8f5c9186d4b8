#include "music/mix_kernels.h"

#include "music/synth.h"

namespace {

// Frame index of output frame i; the sum stays below 2^31, but i * rate alone may not.
inline int32_t SourceFrame(int32_t position, int32_t rate, int32_t i)
{
    return static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(i) * static_cast<uint32_t>(rate)) >> 11;
}

void MixRun32Plain(int32_t* sums, const int16_t* data, int32_t position, int32_t rate, int32_t count,
                   int32_t gainL, int32_t gainR)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = SourceFrame(position, rate, i);
        sums[2 * i] += data[2 * k] * gainL / UnityGain;
        sums[2 * i + 1] += data[2 * k + 1] * gainR / UnityGain;
    }
}

bool Always()
{
    return true;
}

const TMixKernel Kernels[] = {
    {"plain", MixRun32Plain, Always},
};

} // namespace

std::span<const TMixKernel> MixKernels()
{
    return Kernels;
}

namespace {

TMixRun32 ChooseKernel()
{
    TMixRun32 best = Kernels[0].Run;
    for (const TMixKernel& kernel : Kernels) {
        if (kernel.Supported()) {
            best = kernel.Run;
        }
    }
    return best;
}

// Chosen before main, so the audio thread never meets a guarded first use.
const TMixRun32 ChosenKernel = ChooseKernel();

} // namespace

TMixRun32 ActiveMixKernel()
{
    return ChosenKernel != nullptr ? ChosenKernel : Kernels[0].Run;
}

void MixRun64(int64_t* sums, const int16_t* data, int32_t position, int32_t rate, int32_t count, int32_t gainL,
              int32_t gainR)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = SourceFrame(position, rate, i);
        sums[2 * i] += int64_t{data[2 * k]} * gainL / UnityGain;
        sums[2 * i + 1] += int64_t{data[2 * k + 1]} * gainR / UnityGain;
    }
}
