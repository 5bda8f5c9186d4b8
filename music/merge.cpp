#include "app/random.h"
#include "app/string_helpers.h"
#include "music/music.h"
#include "music/stored_record_check.h"
#include "music/stream_strings.h"
#include "music/stream_values.h"

#include <string>

namespace {

constexpr int32_t RandomIdDigits = 4;
constexpr int64_t StoredSettingsSize = sizeof(TMusic::Reserved) + sizeof(TMusic::ChannelMode) +
                                       sizeof(TMusic::Tempo) + sizeof(TMusic::ReservedBlock) +
                                       sizeof(TSynthParams) + sizeof(TSynthEffects);

// A stored index 0 named the stored song's default item, which the merge
// drops; the engine's own default item (index 0) takes its place.
int32_t ShiftedIndex(int32_t storedIndex, int32_t countBefore)
{
    return storedIndex == 0 ? 0 : countBefore + storedIndex - 1;
}

} // namespace

uint16_t RandomSectionId()
{
    const int32_t digits = std::stoi(RandomStringFromSet(CharRange('0', '9'), RandomIdDigits));
    return static_cast<uint16_t>(digits * (Random(6) + 1) + 1);
}

void TMusicObject::MergeFromStream(TStream& stream)
{
    StreamReadString(stream);
    ReadValueTo(stream, Id);
    ReadValueTo(stream, Version);
}

void TMusicCollection::MergeFromStream(TStream& stream)
{
    TMusicObject::MergeFromStream(stream);
    const auto count = ReadValue<int32_t>(stream);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = AddItem(-1);
        GetItem(index)->LoadFromStream(stream);
        // Every stored collection begins with its default item, which the
        // engine's collection already has.
        if (k == 0)
            Items.erase(Items.begin() + index);
    }
}

void TTracks::MergeFromStream(TStream& stream)
{
    TMusicCollection::MergeFromStream(stream);
    const auto count = ReadValue<int32_t>(stream);
    const int32_t id = RandomSectionId();
    SetSection(id, -1, Name);
    for (int32_t k = 0; k < count; ++k) {
        TSection& section = Sections[SectionCount + k];
        ReadValueTo(stream, section);
        if (section.ParentId == -1)
            section.ParentId = id;
    }
    SectionCount += count;
}

void TMusic::MergeFromStream(TStream& stream)
{
    // The whole stored record is walked first: a damaged one, or one whose
    // section records do not fit in what the table has left (with the record
    // the merge adds), is refused before anything changes.
    const int64_t start = stream.Position();
    bool fits = false;
    try {
        fits = Tracks->SectionCount + 1 + CheckStoredMusicRecord(stream) <= MaxSections;
    } catch (const EStreamError&) {
    }
    stream.SetPosition(start);
    if (!fits)
        throw EFormatError("Wrong file format for " + GetTypeName() + "!");

    // Creating and loading the merged items marks the song modified on the
    // way; a merge itself leaves the flag as it was.
    const uint8_t modified = Modified;
    TMusicObject::MergeFromStream(stream);
    for (int text = 0; text < 4; ++text)
        StreamReadString(stream);
    // The stored settings and master parameters are read past: the engine keeps its own.
    stream.Seek(StoredSettingsSize, soCurrent);

    const int32_t instrumentsBefore = Instruments->CountOf(-1);
    Instruments->MergeFromStream(stream);
    const int32_t systemsBefore = Systems->CountOf(-1);
    Systems->MergeFromStream(stream);
    const int32_t tracksBefore = Tracks->CountOf(-1);
    Tracks->MergeFromStream(stream);
    for (int32_t index = tracksBefore; index < Tracks->CountOf(-1); ++index) {
        TTrack& track = *Tracks->Items(index);
        track.InstrumentIndex = ShiftedIndex(track.InstrumentIndex, instrumentsBefore);
        track.SystemIndex = ShiftedIndex(track.SystemIndex, systemsBefore);
    }
    Modified = modified;
    if (OnMerge)
        OnMerge(this, stream);
}
