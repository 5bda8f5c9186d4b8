/*
 * Checks a stored music record before loading it. The record is first read into a throwaway
 * engine, at the part that matches the object's type name. The real object is loaded from the same
 * start position only when that trial read succeeds. LoadStoredObject first reads the 32-byte
 * header and checks it against the object's type name.
 */
#include "music/checked_load.h"

#include "music/file_header.h"
#include "music/music.h"
#include "platform/lcl/streams.h"

#include <functional>
#include <memory>
#include <new>
#include <string>

namespace {

using TScratchPart = std::function<TMusicObject&(TMusic& scratch)>;

// Links a stored type name to the part of a scratch engine that can read a record of that type.
struct TScratchKind {
    const char* TypeName;
    TScratchPart Part;
};

// Which part of a scratch engine reads a record of each kind.
const TScratchKind ScratchKinds[] = {
    {"Music", [](TMusic& scratch) -> TMusicObject& { return scratch; }},
    {"Instruments", [](TMusic& scratch) -> TMusicObject& { return *scratch.Instruments; }},
    {"Systems", [](TMusic& scratch) -> TMusicObject& { return *scratch.Systems; }},
    {"Tracks", [](TMusic& scratch) -> TMusicObject& { return *scratch.Tracks; }},
    {"Instrument", [](TMusic& scratch) -> TMusicObject& { return *scratch.Instruments->Items(0); }},
    {"System", [](TMusic& scratch) -> TMusicObject& { return *scratch.Systems->Items(0); }},
    {"Track", [](TMusic& scratch) -> TMusicObject& { return *scratch.Tracks->Items(0); }},
};

bool ReadsIntoScratch(const std::string& typeName, TStream& stream)
{
    for (const TScratchKind& kind : ScratchKinds) {
        if (typeName != kind.TypeName)
            continue;
        try {
            // A new scratch engine is made for each check and freed when the function returns,
            // whatever the outcome.
            auto scratch = std::make_unique<TMusic>(nullptr, false);
            kind.Part(*scratch).LoadFromStream(stream);
            return true;
        } catch (const EStreamError&) {
            // Stream errors and failed allocations count as an unsound record; any other exception
            // passes on to the caller.
            return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // A type name missing from the table gives false, so such an object is never loaded.
    return false;
}

} // namespace

bool LoadCheckedFromStream(TMusicObject& object, TStream& stream)
{
    const int64_t start = stream.Position();
    const bool sound = ReadsIntoScratch(object.GetTypeName(), stream);
    // The position is restored whether or not the check passed.
    stream.SetPosition(start);
    if (sound)
        object.LoadFromStream(stream);
    return sound;
}

bool LoadStoredObject(TMusicObject& object, TStream& stream)
{
    TFileHeader header{};
    // A stream shorter than the header is refused before any type check.
    if (stream.Read(header.data(), FileHeaderSize) != FileHeaderSize)
        return false;
    if (!FileHeaderMatches(header, object.GetTypeName()))
        return false;
    return LoadCheckedFromStream(object, stream);
}
