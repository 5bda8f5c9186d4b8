/*
 * Holds the kernel table, with the plain variant first and the x86-64 vector variants after it.
 * ActiveMixKernel returns the variant stored through UseMixKernel if there is one. Otherwise it
 * returns the last entry whose Supported returned true during static initialisation.
 */
#include "music/mix_kernels.h"

#include "music/mix_kernels_shared.h"

#include <atomic>

namespace {

bool Always()
{
    return true;
}

const TMixKernel Kernels[] = {
    {"plain", MixRun32Plain, StoreSumsPlain, SumBlocksPlain, Always},
#if defined(__x86_64__)
    {"avx2", MixRun32Avx2, StoreSumsAvx2, SumBlocksAvx2, HasAvx2},
    {"avx512", MixRun32Avx512, StoreSumsAvx512, SumBlocksAvx512, HasAvx512},
#endif
};

const TMixKernel* ChooseKernel()
{
    const TMixKernel* best = &Kernels[0];
    // Later entries win, so the table must run from slowest to fastest.
    for (const TMixKernel& kernel : Kernels) {
        if (kernel.Supported()) {
            best = &kernel;
        }
    }
    return best;
}

// Chosen before main, so the audio thread never meets a guarded first use.
const TMixKernel* const ChosenKernel = ChooseKernel();
std::atomic<const TMixKernel*> ForcedKernel{nullptr};

} // namespace

std::span<const TMixKernel> MixKernels()
{
    return Kernels;
}

const TMixKernel& ActiveMixKernel()
{
    if (const TMixKernel* forced = ForcedKernel.load(std::memory_order_relaxed)) {
        return *forced;
    }
    // ChosenKernel is still null if a static initialiser elsewhere calls this first.
    return ChosenKernel != nullptr ? *ChosenKernel : Kernels[0];
}

void UseMixKernel(const TMixKernel* kernel)
{
    ForcedKernel.store(kernel, std::memory_order_relaxed);
}
