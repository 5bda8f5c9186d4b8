#include "music/kernel_settings.h"
#include "music/music.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

// One output buffer as the audio callback makes it: the clock step, the
// sequencer, every synthesiser and the mix, under the engine lock, for
// tracks x voices each. Items are voice-frames; the "x_realtime" counter is
// the audio time rendered per second of CPU time.

namespace {

constexpr uint16_t BenchRate = 44100;
constexpr int32_t WaveFrames = 4410;
constexpr double BufferSeconds = 0.01;

struct SoundingEngine {
    std::unique_ptr<TMusic> music;
    TWaveData wave;
    std::vector<int16_t> frames;

    SoundingEngine(int32_t tracks, int32_t voicesPerTrack)
    {
        SampleRate = BenchRate;
        FramesPerBuffer = BenchRate / BuffersPerSecond;
        frames.resize(2 * WaveFrames);
        for (int32_t k = 0; k < WaveFrames; ++k)
            frames[2 * k] = frames[2 * k + 1] = static_cast<int16_t>(std::lround(std::sin(k * 0.0627) * 12000));
        wave.SamplesPerSec = BenchRate;
        wave.SampleBits = 16;
        wave.ChannelCount = 2;
        wave.Length = WaveFrames;
        wave.Data = frames.data();

        music = std::make_unique<TMusic>(nullptr, false);
        while (music->Tracks->CountOf(-1) < tracks)
            music->Tracks->AddItem(music->Tracks->CountOf(-1));
        for (int32_t t = 0; t < tracks; ++t) {
            TSynth& synth = music->Tracks->Items(t)->Synth;
            for (int32_t v = 0; v < voicesPerTrack; ++v) {
                // Looping for ever, each at its own rate, so every step resamples.
                const int32_t rate = UnityRate + 37 * v + 5 * t;
                synth.AddVoice(v + 1, vkNote, 60, 0, rate, -1, UnityGain / 8, UnityGain / 8, 1, false, 2, 0, WaveFrames,
                               1, 1, &wave, false);
            }
        }
    }

    int32_t Voices()
    {
        int32_t count = 0;
        for (int32_t t = 0; t < music->Tracks->CountOf(-1); ++t)
            count += music->Tracks->Items(t)->Synth.VoiceCount;
        return count;
    }
};

void RenderOneBuffer(benchmark::State& state)
{
    const auto tracks = static_cast<int32_t>(state.range(0));
    const auto voices = static_cast<int32_t>(state.range(1));
    SoundingEngine engine(tracks, voices);
    TMusic& music = *engine.music;
    for (auto _ : state) {
        std::lock_guard lock(EngineLock);
        music.Clock += 10;
        music.RenderBuffer(music.OutBuffers[0], FramesPerBuffer);
        benchmark::DoNotOptimize(music.OutBuffers[0][0]);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BufferSeconds, benchmark::Counter::kIsRate);
    state.counters["voices_at_end"] = engine.Voices();
    state.SetItemsProcessed(state.iterations() * tracks * voices * FramesPerBuffer);
}

} // namespace

BENCHMARK(RenderOneBuffer)
    ->ArgNames({"tracks", "voices"})
    ->Args({16, 32})
    ->Args({1, 8})
    ->Args({16, 1})
    ->Args({8, 2})
    // Idle tracks: what a song of many silent tracks costs a buffer.
    ->Args({1024, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
