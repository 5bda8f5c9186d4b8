/*
 * Measures the synthesiser rendering many voices and, apart from that, each mix kernel over one
 * buffer. MakeScene builds a stereo sine sample whose right channel is the left one negated, and a
 * synth of held looping voices. RenderVoices times Synth->Render over that scene, with glide,
 * vibrato and tremolo switched on or off. MixKernel times a single kernel's Run over the same
 * frames at a chosen rate. A run in which voices end is reported as an error instead of a result.
 */
#include "music/mix_kernels.h"
#include "music/synth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 441 frames is 10 ms at 44,100 Hz.
constexpr int32_t FramesPerRender = 441;
constexpr int32_t SampleFrames = 15751;

struct TScene {
    std::vector<int16_t> Frames;
    TWaveData Wave;
    std::unique_ptr<TSynth> Synth = std::make_unique<TSynth>();
};

// Held voices looping a sine over its whole length at rates spread over four
// octaves, so each reads the sample at its own pace.
std::unique_ptr<TScene> MakeScene(int32_t voiceCount, bool effects)
{
    auto scene = std::make_unique<TScene>();
    scene->Frames.resize(2 * SampleFrames);
    for (int32_t k = 0; k < SampleFrames; ++k) {
        // k / 40 gives a period of 80π, about 251 frames.
        const auto sample = static_cast<int16_t>(std::lround(std::sin(k / 40.0) * 30000));
        scene->Frames[2 * k] = sample;
        scene->Frames[2 * k + 1] = static_cast<int16_t>(-sample);
    }
    scene->Wave.SamplesPerSec = 44100;
    scene->Wave.Length = SampleFrames;
    scene->Wave.Data = scene->Frames.data();
    TSynth& synth = *scene->Synth;
    synth.Init(nullptr);
    synth.Effects.Glide.Enabled = effects;
    synth.Effects.Vibrato.Enabled = effects;
    synth.Effects.Vibrato.Delay = 0;
    synth.Effects.Tremolo.Enabled = effects;
    for (int32_t i = 0; i < voiceCount; ++i) {
        // Rates double every 12 voices and repeat every 48: voice 12 gets 2048, and voice 47 gets
        // about 15,460.
        const auto rate = static_cast<int32_t>(std::lround(1024.0 * std::exp2((i % 48) / 12.0)));
        synth.AddVoice(i, vkNote, 60, 60, rate, 0, 300, 300, 48, false, 2, 0, SampleFrames, 1, 1, &scene->Wave,
                       effects);
        // A glide that never arrives keeps that effect at work in every step.
        synth.Voices[i].GlideRate = rate;
        synth.Voices[i].GlideStep = 0;
        synth.Voices[i].Rate = rate + 1;
        // Start positions are staggered by 977 frames, taken modulo the length. Voice 20, for
        // example, starts at 19,540 − 15,751 = 3,789, scaled by UnityRate.
        synth.Voices[i].Position = (i * 977 % SampleFrames) * UnityRate;
    }
    return scene;
}

void RenderVoices(benchmark::State& state)
{
    const auto voiceCount = static_cast<int32_t>(state.range(0));
    const bool effects = state.range(1) != 0;
    auto scene = MakeScene(voiceCount, effects);
    // No frames: the step alone.
    const auto frames = static_cast<int32_t>(state.range(2));
    for (auto _ : state) {
        scene->Synth->Render(frames);
        benchmark::DoNotOptimize(scene->Synth->Output);
    }
    // If a voice had ended, fewer voices would have been measured than the arguments state, so the
    // result is discarded.
    if (scene->Synth->VoiceCount != voiceCount) {
        state.SkipWithError("voices ended during the run");
    }
    // With zero frames there would be no items to count, so that case reports time per step only.
    if (frames > 0) {
        state.SetItemsProcessed(state.iterations() * voiceCount * frames);
        state.SetLabel("items are voice-frames");
    }
}

// One kernel alone over one buffer of one voice, at Rate.
void MixKernel(benchmark::State& state)
{
    // The arguments below index MixKernels() with 0, 1 and 2.
    const TMixKernel& kernel = MixKernels()[static_cast<size_t>(state.range(0))];
    const auto rate = static_cast<int32_t>(state.range(1));
    if (!kernel.Supported()) {
        state.SkipWithError("this processor lacks the kernel");
        return;
    }
    auto scene = MakeScene(1, false);
    int32_t sums[2 * MaxFramesPerBuffer] = {};
    const TMixRun run{scene->Frames.data(), SampleFrames, 0, rate, FramesPerRender, 300, 300, false};
    for (auto _ : state) {
        kernel.Run(sums, run);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerRender);
    state.SetLabel(kernel.Name);
}

} // namespace

// 3 kernels × 4 rates gives twelve runs.
BENCHMARK(MixKernel)->ArgNames({"kernel", "rate"})->ArgsProduct({{0, 1, 2}, {700, 2048, 3000, 8192}});
BENCHMARK(RenderVoices)
    ->ArgNames({"voices", "effects", "frames"})
    ->Args({128, 0, FramesPerRender})
    ->Args({128, 1, FramesPerRender})
    ->Args({16, 0, FramesPerRender})
    ->Args({1, 0, FramesPerRender})
    ->Args({128, 0, 0})
    ->Args({128, 1, 0});

BENCHMARK_MAIN();
