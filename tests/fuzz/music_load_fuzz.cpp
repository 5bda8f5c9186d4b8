// Feeds arbitrary bytes to the song loader as a whole music file, and merges
// the same record into the song the engine held. It aborts when a load or a
// merge crashes or throws anything but a refusal, when a refused file or
// merge changed the song, when the record walk and the loaders disagree about
// a file, when a merge takes a record that loading refuses, or when a loaded
// or merged song does not store and read back to itself.
#include "music/format/checked_load.h"
#include "music/format/file_header.h"
#include "music/format/stream_values.h"
#include "music/music.h"
#include "platform/lcl/memory_stream.h"
#include "platform/wince/tick_count.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string RecordOf(TMusicObject& object)
{
    TMemoryStream stream;
    object.SaveToStream(stream);
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "music_load_fuzz: %s\n", what);
    std::abort();
}

bool HoldsASong(TMusic& music)
{
    return music.Instruments->CountOf(-1) >= 1 && music.Systems->CountOf(-1) >= 1 && music.Tracks->CountOf(-1) >= 1;
}

// Whether the loaders themselves, with no walk first, take the record.
bool LoadersTake(TMusic& probe, TMemoryStream& stream)
{
    try {
        probe.LoadFromStream(stream);
        return true;
    } catch (const EStreamError&) {
        return false;
    }
}

void WriteTo(TMemoryStream& stream, const void* data, size_t size)
{
    stream.Write(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
}

// Merges the record after the file header (a merge reads no header) into a
// fresh load of the song the engine held. Returns whether it was taken.
bool MergeChecked(const std::string& held, const uint8_t* record, size_t size)
{
    static auto target = std::make_unique<TMusic>(nullptr, false);
    static auto probe = std::make_unique<TMusic>(nullptr, false);
    TMemoryStream base;
    WriteTo(base, held.data(), held.size());
    Require(LoadCheckedFromStream(*target, base), "the held song was refused");
    const std::string before = RecordOf(*target);

    TMemoryStream stream;
    WriteTo(stream, record, size);
    try {
        target->MergeFromStream(stream);
    } catch (const EFormatError&) {
        Require(stream.Position() == 0, "a refused merge moved the stream");
        Require(RecordOf(*target) == before, "a refused merge changed the song");
        return false;
    }
    Require(HoldsASong(*target), "a merge left a collection empty");
    const std::string merged = RecordOf(*target);
    TMemoryStream again;
    WriteTo(again, merged.data(), merged.size());
    Require(LoadCheckedFromStream(*probe, again), "a merged song was refused");
    Require(RecordOf(*probe) == merged, "a merged song did not read back to itself");
    return true;
}

} // namespace

// The random section id of a merge is drawn from the tick count: a fixed
// clock makes every input give the same run again.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UseManualClock(true, 4242);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One engine keeps whatever it loaded last, as the game's engine does.
    static auto music = std::make_unique<TMusic>(nullptr, false);
    static auto probe = std::make_unique<TMusic>(nullptr, false);
    static std::string held = RecordOf(*music);

    TFileHeader header{};
    const bool whole = size >= header.size();
    if (whole)
        std::copy_n(data, header.size(), header.begin());
    const bool headerMatches = whole && FileHeaderMatches(header, "Music");

    // A merge walks the record as loading does, and may refuse more: sections
    // that do not fit beside the held song's.
    if (whole && MergeChecked(held, data + header.size(), size - header.size())) {
        TMemoryStream record;
        WriteTo(record, data + header.size(), size - header.size());
        Require(LoadCheckedFromStream(*probe, record), "a merge took a record that loading refuses");
    }

    TMemoryStream file;
    WriteTo(file, data, size);
    const bool loaded = LoadStoredObject(*music, file);
    Require(HoldsASong(*music), "a collection was left empty");
    if (!loaded) {
        Require(RecordOf(*music) == held, "a refused file changed the song");
        if (headerMatches) {
            file.SetPosition(FileHeaderSize);
            Require(!LoadersTake(*probe, file), "the walk refused a record the loaders take");
        }
        return 0;
    }
    Require(headerMatches, "a file with a wrong header was loaded");

    held = RecordOf(*music);
    TMemoryStream again;
    WriteTo(again, held.data(), held.size());
    Require(LoadCheckedFromStream(*probe, again), "a stored song was refused");
    Require(RecordOf(*probe) == held, "a stored song did not read back to itself");
    return 0;
}
