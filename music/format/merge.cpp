#include "app/random.h"
#include "app/string_helpers.h"
#include "music/format/stored_record_check.h"
#include "music/format/stream_strings.h"
#include "music/format/stream_values.h"
#include "music/music.h"
#include "music/wrapping_int.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

namespace {

constexpr int32_t RandomIdDigits = 4;

// A stored index 0 named the stored song's default item, which the merge
// drops; the engine's own default item (index 0) takes its place. A damaged
// file may store any index: the shift wraps in 32 bits.
int32_t ShiftedIndex(int32_t storedIndex, int32_t countBefore)
{
    return storedIndex == 0 ? 0 : WrapSub(WrapAdd(countBefore, storedIndex), 1);
}

// Walks the stored record from the stream's position and puts the stream
// back: a damaged record is refused before the merge changes anything.
template <class Walk>
int32_t CheckedWalk(TStream& stream, const std::string& typeName, Walk walk)
{
    const int64_t start = stream.Position();
    try {
        const int32_t sections = walk();
        stream.SetPosition(start);
        return sections;
    } catch (const EStreamError&) {
        stream.SetPosition(start);
        throw EFormatError("Wrong file format for " + typeName + "!");
    }
}

void RefuseUnlessFits(TStream& stream, int64_t start, bool fits, const std::string& typeName)
{
    if (fits)
        return;
    stream.SetPosition(start);
    throw EFormatError("Wrong file format for " + typeName + "!");
}

} // namespace

uint16_t RandomSectionId()
{
    const int32_t digits = std::stoi(RandomStringFromSet(CharRange('0', '9'), RandomIdDigits));
    return static_cast<uint16_t>(digits * (Random(6) + 1) + 1);
}

// Every field is read before the object takes any of them.
void TMusicObject::MergeFromStream(TStream& stream)
{
    StreamReadString(stream);
    const auto id = ReadValue<uint16_t>(stream);
    const auto version = ReadValue<std::array<uint8_t, sizeof Version>>(stream);
    Id = id;
    std::copy(version.begin(), version.end(), std::begin(Version));
}

void TMusicCollection::MergeFromStream(TStream& stream)
{
    CheckedWalk(stream, GetTypeName(), [&] {
        CheckStoredRecord(GetTypeName(), stream);
        return 0;
    });
    MergeCheckedFromStream(stream);
}

void TMusicCollection::MergeCheckedFromStream(TStream& stream)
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

// SetSection adds a record only for an id not taken and while the table has
// room for one more set record.
bool TTracks::MergedSectionsFit(uint16_t sectionId, int32_t count)
{
    const bool adds = FindSection(sectionId) == nullptr && SectionCount < MaxSetSections;
    return std::max(SectionCount, 0) + (adds ? 1 : 0) + int64_t{count} <= MaxSections;
}

void TTracks::MergeFromStream(TStream& stream)
{
    const int64_t start = stream.Position();
    const int32_t sections = CheckedWalk(stream, GetTypeName(), [&] { return CheckStoredTracksRecord(stream); });
    const uint16_t id = RandomSectionId();
    RefuseUnlessFits(stream, start, MergedSectionsFit(id, sections), GetTypeName());
    MergeCheckedFromStream(stream, id);
}

void TTracks::MergeCheckedFromStream(TStream& stream, uint16_t sectionId)
{
    TMusicCollection::MergeCheckedFromStream(stream);
    const auto count = ReadValue<int32_t>(stream);
    SetSection(sectionId, -1, Name);
    for (int32_t k = 0; k < count; ++k) {
        TSection& section = Sections[SectionCount + k];
        ReadValueTo(stream, section);
        if (section.ParentId == -1)
            section.ParentId = sectionId;
    }
    SectionCount += count;
}

void TMusic::MergeFromStream(TStream& stream)
{
    // The whole stored record is walked first: a damaged one, or one whose
    // section records do not fit in what the table has left, is refused
    // before anything changes.
    const int64_t start = stream.Position();
    const int32_t sections = CheckedWalk(stream, GetTypeName(), [&] { return CheckStoredMusicRecord(stream); });
    const uint16_t id = RandomSectionId();
    RefuseUnlessFits(stream, start, Tracks->MergedSectionsFit(id, sections), GetTypeName());

    // Creating and loading the merged items marks the song modified on the
    // way; a merge itself leaves the flag as it was.
    const uint8_t modified = Modified;
    TMusicObject::MergeFromStream(stream);
    for (int text = 0; text < 4; ++text)
        StreamReadString(stream);
    // The stored settings and master parameters are read past: the engine keeps its own.
    stream.Seek(StoredSettingsSize, soCurrent);

    const int32_t instrumentsBefore = Instruments->CountOf(-1);
    Instruments->MergeCheckedFromStream(stream);
    const int32_t systemsBefore = Systems->CountOf(-1);
    Systems->MergeCheckedFromStream(stream);
    const int32_t tracksBefore = Tracks->CountOf(-1);
    Tracks->MergeCheckedFromStream(stream, id);
    for (int32_t index = tracksBefore; index < Tracks->CountOf(-1); ++index) {
        TTrack& track = *Tracks->Items(index);
        track.InstrumentIndex = ShiftedIndex(track.InstrumentIndex, instrumentsBefore);
        track.SystemIndex = ShiftedIndex(track.SystemIndex, systemsBefore);
    }
    Modified = modified;
    if (OnMerge)
        OnMerge(this, stream);
}
