#include "music/music.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

// Every allocation of the program is counted, to show that a step makes none.
namespace {
std::atomic<int64_t> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

constexpr int32_t TrackCount = 64;
constexpr int32_t SongTracks = TrackCount / 2;
constexpr int32_t SongLengthMs = 3600 * 1000;
constexpr int32_t PatternMs = 2000;
constexpr int32_t StepMs = 10;
// Voices end in the render step, which this measure leaves out; the table is
// emptied this often so that it stays as small as rendering keeps it.
constexpr int64_t StepsPerVoiceReset = 64;

// A song at the limits of the tables: 1024 section records (the first 32 song
// sections, the next 32 looping queued sections, the rest records without
// tracks), 64 tracks of notes and all 256 queues playing.
struct BusySong {
    std::unique_ptr<TMusic> music = std::make_unique<TMusic>(nullptr, false);

    BusySong()
    {
        TTracks& tracks = *music->Tracks;
        for (int32_t id = 1; id <= MaxSections; ++id)
            tracks.Sections[id - 1].Id = id;
        tracks.SectionCount = MaxSections;
        for (int32_t index = 0; index < MaxSections; ++index) {
            TSection& section = tracks.Sections[index];
            section.Mode = index >= SongTracks && index < TrackCount ? 1 : 0;
            section.Loop = section.Mode;
        }
        for (int32_t id = 1; id <= TrackCount; ++id) {
            TTrack& track = *tracks.Items(tracks.AddItem(id));
            const bool song = id <= SongTracks;
            const int32_t length = song ? SongLengthMs : PatternMs;
            const int32_t spacing = song ? 500 : 100;
            for (int32_t time = 0, note = 0; time < length; time += spacing, ++note) {
                track.AddEvent(ekNoteOn, note, 48 + note % 24, 100, time, spacing / 2);
                track.AddEvent(ekNoteOff, note, 48 + note % 24, 0, time + spacing / 2, -1);
            }
        }
        for (int32_t q = 0; q < QueueCount; ++q) {
            tracks.QueueSection(q, &tracks.Sections[SongTracks + q % SongTracks]);
            tracks.SetQueueChord(q, 1 << (q % 12));
        }
        music->MetronomeBar = 1;
        music->MetronomeBeat = 1;
        music->State = tsPlaying;
    }

    void DropVoices()
    {
        for (int32_t index = 0; index < music->Tracks->CountOf(-1); ++index)
            music->Tracks->Items(index)->Synth.Reset();
        music->MasterSynth.Reset();
    }
};

void BM_AdvanceBusySong(benchmark::State& state)
{
    BusySong song;
    TMusic& music = *song.music;
    int64_t steps = 0;
    const int64_t allocationsBefore = allocations;
    for (auto _ : state) {
        music.Clock += StepMs;
        music.Tracks->Advance();
        if (++steps % StepsPerVoiceReset == 0 || music.State != tsPlaying) {
            state.PauseTiming();
            song.DropVoices();
            music.State = tsPlaying;
            state.ResumeTiming();
        }
    }
    state.counters["allocations"] = static_cast<double>(allocations - allocationsBefore);
}
BENCHMARK(BM_AdvanceBusySong)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
