// Feeds arbitrary bytes to the song loader as a whole music file. It aborts
// when a load crashes or throws, when a refused file changed the song the
// engine held, when the record walk and the loaders disagree about a file, or
// when an accepted song does not store and read back to itself.
#include "music/format/checked_load.h"
#include "music/format/file_header.h"
#include "music/music.h"
#include "platform/lcl/memory_stream.h"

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

} // namespace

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

    TMemoryStream file;
    file.Write(data, static_cast<int32_t>(size));
    file.SetPosition(0);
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
    again.Write(held.data(), static_cast<int32_t>(held.size()));
    again.SetPosition(0);
    Require(LoadCheckedFromStream(*probe, again), "a stored song was refused");
    Require(RecordOf(*probe) == held, "a stored song did not read back to itself");
    return 0;
}
