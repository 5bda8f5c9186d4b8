#include "app/path_helpers.h"
#include "music/kernel_settings.h"
#include "platform/host/device_path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <string>
#include <unistd.h>

// The heap in use is followed, to show the peak that one save needs.
namespace {
std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void Count(void* block, int64_t sign)
{
    const int64_t now = heapInUse += sign * static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {}
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        Count(block, 1);
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    if (block)
        Count(block, -1);
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

// The audio settings first, then level after level of another program's
// lines, as a settings file shared with a big editor's might hold.
std::string LargeIni(size_t bytes)
{
    std::string text = "; shared settings\n[Kernel]\nSampleRate=11025\n";
    for (int level = 0; text.size() < bytes; ++level)
        text += "\n[Level " + std::to_string(level) + "]\nScore=" + std::to_string(level * 7) + "\nName=player\n";
    return text;
}

// The engine's end routine on a settings file of Arg KiB.
void SaveSixKeysIntoALargeIni(benchmark::State& state)
{
    const auto folder = std::filesystem::temp_directory_path() / ("zv-ini-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string text = LargeIni(static_cast<size_t>(state.range(0)) * 1024);
    std::ofstream(folder / "zandrovel.Ini", std::ios::binary) << text;
    ExeName = DevicePathFromHost((folder / "zandrovel").string());
    LoadKernelSettings();

    int64_t peak = 0;
    for (auto _ : state) {
        heapPeak = heapInUse.load();
        const int64_t before = heapInUse.load();
        SaveKernelSettings();
        peak = std::max(peak, heapPeak.load() - before);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["heap_peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    ExeName.clear();
    std::filesystem::remove_all(folder);
}
BENCHMARK(SaveSixKeysIntoALargeIni)->Arg(64)->Arg(4 * 1024)->Arg(50 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
