#include "music/format/checked_load.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/lcl/file_stream.h"
#include "tools/song/game_player.h"

#include <benchmark/benchmark.h>

#include <memory>

// The shipped song at 44,100 Hz, played as `render_song <song> <wav> 44100 <seconds> game` plays it, the
// engine alone: a game step every fourth buffer, then one 10 ms buffer rendered. An iteration is one buffer;
// "x_realtime" is the audio time rendered per second of CPU time.

namespace {

constexpr uint16_t BenchRate = 44100;
constexpr double BufferSeconds = 0.01;

void ShippedSong(benchmark::State& state)
{
    const bool sounds = state.range(0) != 0;
    SampleRate = BenchRate;
    FramesPerBuffer = BenchRate / BuffersPerSecond;
    FillDefaultWave();
    auto music = std::make_unique<TMusic>(nullptr, false);
    {
        TFileStream file(ZANDROVEL_SOURCE_DIR "/resources/Sound.Music", fmOpenRead | fmShareDenyWrite);
        if (!LoadStoredObject(*music, file)) {
            state.SkipWithError("the shipped song does not load");
            return;
        }
    }
    TGamePlayer game(*music, sounds);
    TStereoFrame buffer[MaxFramesPerBuffer];
    for (auto _ : state) {
        game.RenderBuffer(buffer);
        benchmark::DoNotOptimize(buffer);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BufferSeconds, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(ShippedSong)->ArgName("game_sounds")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
