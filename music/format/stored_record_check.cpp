/*
 * Walks a stored record by reading only its counts and lengths and seeking past everything else,
 * so a damaged stream can be refused before a loader allocates or changes anything. Each Skip
 * function follows the layout its loader reads: object part, fixed fields, then counted items.
 * Skip checks every jump against the bytes left, and CheckRange bounds counts before they size
 * anything. The music and track-collection walks also give the section count, so a merge can check
 * that the section table has room.
 */
#include "music/format/stored_record_check.h"

#include "music/format/stream_values.h"
#include "music/format/wave_image.h"
#include "music/instrument.h"
#include "music/music.h"
#include "music/music_event.h"
#include "music/section.h"

#include <cstdint>

namespace {

// Sizes of the fixed parts between the counts and lengths.
constexpr int64_t IdAndVersionSize = 4;
constexpr int64_t InstrumentFieldsSize = 128;
constexpr int64_t SlotImageBeforeLength = 32 + 12;
// With 44 bytes before the length and 4 for the length itself, a 96-byte slot image leaves 96 - 44
// - 4 = 48 bytes after it.
constexpr int64_t SlotImageAfterLength = 96 - SlotImageBeforeLength - 4;
constexpr int64_t SystemFieldsSize = 225;
constexpr int64_t TrackFieldsSize = 168;
// The wave image ends with its 4-byte length, so 16 - 4 = 12 bytes come before it.
constexpr int64_t WaveImageBeforeLength = WaveImageSize - 4;
constexpr int64_t BytesPerFrame = 4;

void Skip(TStream& stream, int64_t bytes)
{
    CheckRemaining(stream, bytes);
    stream.Seek(bytes, soCurrent);
}

void SkipString(TStream& stream)
{
    Skip(stream, ReadValue<int32_t>(stream));
}

void SkipFrames(TStream& stream)
{
    const auto length = ReadValue<int32_t>(stream);
    CheckRange(length, 0, INT32_MAX);
    // A length of at most INT32_MAX times 4 still fits in int64, so the product cannot overflow
    // before Skip checks it.
    Skip(stream, BytesPerFrame * length);
}

void SkipObjectPart(TStream& stream)
{
    SkipString(stream);
    Skip(stream, IdAndVersionSize);
}

void SkipInstrument(TStream& stream)
{
    SkipObjectPart(stream);
    Skip(stream, InstrumentFieldsSize);
    const auto keys = ReadValue<uint8_t>(stream);
    CheckRange(keys, 0, KeyCount);
    // Each stored slot is a 1-byte lead, 44 bytes, its frame count, 48 bytes, then count x 4 bytes
    // of frames.
    for (int32_t entry = 0; entry < keys; ++entry) {
        Skip(stream, 1 + SlotImageBeforeLength);
        const auto length = ReadValue<int32_t>(stream);
        CheckRange(length, 0, INT32_MAX);
        Skip(stream, SlotImageAfterLength);
        Skip(stream, BytesPerFrame * length);
    }
}

void SkipSystem(TStream& stream)
{
    SkipObjectPart(stream);
    Skip(stream, SystemFieldsSize);
}

void SkipTrack(TStream& stream)
{
    SkipObjectPart(stream);
    Skip(stream, TrackFieldsSize + StoredSynthSize);
    const auto events = ReadValue<int32_t>(stream);
    // A zero or negative count stores no events, as TTrack::LoadFromStream reads it.
    if (events <= 0)
        return;
    // Every event takes at least StoredEventSize bytes, so an impossible count is refused before
    // the loop starts.
    CheckRemaining(stream, StoredEventSize * events);
    for (int32_t i = 0; i < events; ++i) {
        const auto kind = ReadValue<int32_t>(stream);
        // The kind has already been read, so only the rest of the fixed event part is skipped
        // here.
        Skip(stream, StoredEventSize - int64_t{sizeof(TMusicEvent::Kind)});
        if (kind != ekAudio)
            continue;
        Skip(stream, WaveImageBeforeLength);
        SkipFrames(stream);
    }
}

void SkipCollection(TStream& stream, void (*skipItem)(TStream&))
{
    SkipObjectPart(stream);
    const auto count = ReadValue<int32_t>(stream);
    // A stored collection holds at least its default item, so a count below 1 is refused.
    CheckRange(count, 1, INT32_MAX);
    for (int32_t i = 0; i < count; ++i)
        skipItem(stream);
}

void SkipInstruments(TStream& stream)
{
    SkipCollection(stream, SkipInstrument);
}

void SkipSystems(TStream& stream)
{
    SkipCollection(stream, SkipSystem);
}

// Gives the number of section records stored.
int32_t SkipTrackCollection(TStream& stream)
{
    SkipCollection(stream, SkipTrack);
    const auto sections = ReadValue<int32_t>(stream);
    // The same bound that TTracks::LoadFromStream checks before reading the table.
    CheckRange(sections, 0, MaxSections);
    Skip(stream, static_cast<int64_t>(sizeof(TSection)) * sections);
    return sections;
}

void SkipTracks(TStream& stream)
{
    SkipTrackCollection(stream);
}

int32_t SkipMusicRecord(TStream& stream)
{
    SkipObjectPart(stream);
    for (int text = 0; text < 4; ++text)
        SkipString(stream);
    Skip(stream, StoredSettingsSize);
    SkipInstruments(stream);
    SkipSystems(stream);
    return SkipTrackCollection(stream);
}

void SkipMusic(TStream& stream)
{
    SkipMusicRecord(stream);
}

struct TRecordKind {
    const char* TypeName;
    void (*SkipRecord)(TStream&);
};

const TRecordKind RecordKinds[] = {
    {"Music", SkipMusic},           {"Instruments", SkipInstruments}, {"Systems", SkipSystems}, {"Tracks", SkipTracks},
    {"Instrument", SkipInstrument}, {"System", SkipSystem},           {"Track", SkipTrack},
};

} // namespace

void CheckStoredRecord(const std::string& typeName, TStream& stream)
{
    for (const TRecordKind& kind : RecordKinds)
        if (typeName == kind.TypeName) {
            kind.SkipRecord(stream);
            return;
        }
    throw EFormatError("No stored record for objects of type " + typeName);
}

int32_t CheckStoredMusicRecord(TStream& stream)
{
    return SkipMusicRecord(stream);
}

int32_t CheckStoredTracksRecord(TStream& stream)
{
    return SkipTrackCollection(stream);
}
