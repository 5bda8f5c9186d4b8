// Loading a song file, next to reading the same file's bytes and to parsing
// them from memory: the shipped song, a song of about a million events and a
// song of about 20 MB of samples. The two big songs are written once per run.
#include "music/format/checked_load.h"
#include "music/format/file_header.h"
#include "music/music.h"
#include "platform/host/device_path.h"
#include "platform/lcl/file_stream.h"
#include "platform/lcl/memory_stream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The many-events song deals its events round-robin over this many tracks, so event e goes to the
// track at index e % 16.
constexpr int32_t EventTracks = 16;
constexpr int32_t ManyEvents = 1'000'000;
constexpr int32_t SampleKeys = 20;
// 262,144 frames of two 16-bit channels is 1,048,576 bytes per key, and SampleKeys 20 of them make
// the song of about 20 MB.
constexpr int32_t FramesPerKey = 256 * 1024; // 1 MB a key

// Gives the exact bytes of a song file: the header made from the music's type name, then what
// SaveToStream writes. Written puts these bytes on disk, and ParseSongFromMemory hands the same
// layout to LoadStoredObject.
std::string SongFileBytes(TMusic& music)
{
    TMemoryStream stream;
    const TFileHeader header = MakeFileHeader(music.GetTypeName());
    stream.Write(header.data(), FileHeaderSize);
    music.SaveToStream(stream);
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

std::unique_ptr<TMusic> SongOfManyEvents()
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    for (int32_t t = 1; t < EventTracks; ++t)
        music->Tracks->AddItem(t);
    for (int32_t e = 0; e < ManyEvents; ++e) {
        TTrack& track = *music->Tracks->Items(e % EventTracks);
        // Each run of 16 consecutive events shares one time, and the runs are 10 apart. Event 35,
        // for example, goes to track 3 at time 35 / 16 * 10 = 20, with note 48 + 11 = 59, and is a
        // NoteOff because 35 is odd.
        const int32_t time = e / EventTracks * 10;
        track.AddEvent(e % 2 == 0 ? ekNoteOn : ekNoteOff, e, 48 + e % 24, 100, time, 120);
    }
    return music;
}

std::unique_ptr<TMusic> SongOfBigSamples()
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    // The buffer holds two interleaved channels of FramesPerKey frames each. Narrowing i * 7919 to
    // int16_t wraps the values, which gives a varied pattern that is not silent.
    std::vector<int16_t> frames(2 * static_cast<size_t>(FramesPerKey));
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(i * 7919);
    TInstrument& instrument = *music->Instruments->Items(music->Instruments->AddItem(1));
    // Every key is given the same frames buffer, with FramesPerKey frames each time.
    for (int32_t key = 0; key < SampleKeys; ++key)
        instrument.SetSample(40 + key, frames.data(), FramesPerKey);
    return music;
}

// The songs' files in a folder of this run, removed at the end.
class SongFiles {
public:
    // The process id in the folder name keeps two runs at once from writing into the same folder.
    SongFiles() : folder_(std::filesystem::temp_directory_path() / ("zandrovel-load-bench-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder_);
    }
    // SongFiles lives only as the static in Files(), so the folder and both songs are removed at
    // program exit.
    ~SongFiles() { std::filesystem::remove_all(folder_); }

    const std::string& ManyEvents() { return Written(manyEvents_, "events.Music", SongOfManyEvents); }
    const std::string& BigSamples() { return Written(bigSamples_, "samples.Music", SongOfBigSamples); }

private:
    // Builds, saves and frees the song only on the first request, then caches its path in the
    // given member. Later calls return the path without rebuilding. The temporary ofstream is
    // closed at the end of its statement, so the file is complete before the path is set.
    const std::string& Written(std::string& path, const char* name, std::unique_ptr<TMusic> (*make)())
    {
        if (path.empty()) {
            const std::filesystem::path file = folder_ / name;
            const std::string bytes = SongFileBytes(*make());
            std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            path = file.string();
        }
        return path;
    }

    std::filesystem::path folder_;
    std::string manyEvents_;
    std::string bigSamples_;
};

SongFiles& Files()
{
    // Files() is reached only for arguments 1 and 2, so a run of only the shipped song never
    // creates the folder.
    static SongFiles files;
    return files;
}

std::string ShippedSong()
{
    return std::string(ZANDROVEL_SOURCE_DIR) + "/resources/Sound.Music";
}

// Argument 1 gives the events song and 2 the samples song. Any other value gives the shipped song
// from the source tree.
std::string FileFor(int64_t which)
{
    switch (which) {
    case 1: return Files().ManyEvents();
    case 2: return Files().BigSamples();
    default: return ShippedSong();
    }
}

void SetLabel(benchmark::State& state, const std::string& file)
{
    // DenseRange(0, 2) keeps range(0) within the three names.
    static const char* const names[] = {"shipped song", "1,000,000 events", "20 MB of samples"};
    state.SetLabel(names[state.range(0)]);
    // Bytes per iteration are the file's size in all three measures, so their throughputs compare
    // directly.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}

// What the game does: the song file read by the engine object.
void LoadSongFile(benchmark::State& state)
{
    const std::string file = FileFor(state.range(0));
    // The path is converted once, outside the timed loop.
    const std::string devicePath = DevicePathFromHost(file);
    for (auto _ : state) {
        auto music = std::make_unique<TMusic>(nullptr, false);
        benchmark::DoNotOptimize(music->ReadFile(devicePath));
        state.PauseTiming(); // freeing the song is not part of loading it
        music.reset();
        state.ResumeTiming();
    }
    SetLabel(state, file);
}

// The same file's bytes read into memory in one call, the least a load costs.
void ReadSongBytes(benchmark::State& state)
{
    const std::string file = FileFor(state.range(0));
    // The buffer is allocated once at the file's size and reused by every iteration.
    const auto size = static_cast<size_t>(std::filesystem::file_size(file));
    std::unique_ptr<char[]> bytes(new char[size]);
    for (auto _ : state) {
        const int handle = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        // The loop stops when the buffer is full, or at end of file, or when the open failed. A
        // negative read is mapped to 0 by the max, so an error ends the loop and adds nothing to
        // done.
        for (ssize_t got = 1; handle >= 0 && done < size && got > 0; done += static_cast<size_t>(got))
            got = std::max<ssize_t>(read(handle, bytes.get() + done, size - done), 0);
        close(handle);
        benchmark::DoNotOptimize(bytes.get());
        benchmark::DoNotOptimize(done);
    }
    SetLabel(state, file);
}

// The checked parse of the same bytes from memory.
void ParseSongFromMemory(benchmark::State& state)
{
    const std::string file = FileFor(state.range(0));
    std::ifstream in(file, std::ios::binary);
    // The whole file is read before timing starts, so only the parse is measured.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    for (auto _ : state) {
        // Each parse must start from the first byte; otherwise every iteration after the first
        // would begin where the previous parse stopped.
        stream.SetPosition(0);
        auto music = std::make_unique<TMusic>(nullptr, false);
        benchmark::DoNotOptimize(LoadStoredObject(*music, stream));
        state.PauseTiming();
        music.reset();
        state.ResumeTiming();
    }
    SetLabel(state, file);
}

// Each measure runs for arguments 0, 1 and 2, that is, for all three songs.
BENCHMARK(LoadSongFile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSongBytes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseSongFromMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
