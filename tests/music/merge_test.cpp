/*
 * Tests merging a stored song record into a running engine. MergeFromStream appends the stored
 * instruments, tuning systems and tracks after the engine's own. A track's stored instrument or
 * system index 0 stays 0, and other indices shift by the engine's count less one. A new section
 * record named after the engine's track collection becomes the parent of the stored top section,
 * and the engine keeps its tempo, volume and Modified flag. A damaged record, or one whose
 * sections would overflow the table, throws EFormatError with the stream rewound and nothing
 * changed.
 */
#include "format_song.h"

#include "music/format/stream_values.h"
#include "platform/wince/tick_count.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Stores the name with its length in byte 0 and the characters after it, with no terminator.
void NameSection(TSection& section, int32_t id, int32_t parentId, const char* name)
{
    // Reset first, so that fields the helper does not set, such as Mode, start from their
    // defaults.
    section = TSection{};
    section.Id = id;
    section.ParentId = parentId;
    section.Name[0] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(section.Name + 1, name, std::strlen(name));
}

std::string SectionName(const TSection& section)
{
    // Reads the name back by the length in byte 0.
    return std::string(reinterpret_cast<const char*>(section.Name + 1), section.Name[0]);
}

// A stored song with instruments A and B, a second tuning system, two tracks
// and two section records (or only the first), and settings unlike a new engine's.
std::string StoredSong(int32_t sectionCount = 2)
{
    auto song = NewEngine();
    // Tempo and volume differ from the merging engine's 100 and 128, so a merge that copied them
    // would show.
    song->Tempo = 50;
    song->MasterSynth.Params.Volume = 77;
    song->Instruments->Items(song->Instruments->AddItem(1))->Name = "A";
    song->Instruments->Items(song->Instruments->AddItem(2))->Name = "B";
    song->Systems->Items(song->Systems->AddItem(1))->Name = "S";
    // Track ids 5 and 6 match the section ids below, where section 6 is a child of 5.
    TTrack& first = *song->Tracks->Items(song->Tracks->AddItem(5));
    first.Name = "T1";
    first.InstrumentIndex = 2;
    first.SystemIndex = 1;
    first.AddEvent(ekNoteOn, 1, 60, 100, 0, 200);
    TTrack& second = *song->Tracks->Items(song->Tracks->AddItem(6));
    second.Name = "T2";
    NameSection(song->Tracks->Sections[0], 5, -1, "Top");
    NameSection(song->Tracks->Sections[1], 6, 5, "Inner");
    // A count of 1 keeps only the Top record in the stored table.
    song->Tracks->SectionCount = sectionCount;
    return RecordOf(*song);
}

class Merge : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed manual tick makes RandomSectionId give the same value in the test and in the
        // merge.
        UseManualClock(true, 4242);
        music = NewEngine();
        // With its default item the engine then holds 3 instruments, so stored items land from
        // index 3.
        music->Instruments->AddItem(1);
        music->Instruments->AddItem(2);
        music->Tracks->Name = "Mine";
        // Cleared so that the test can see whether merging sets it.
        music->Modified = false;
    }
    void TearDown() override { UseManualClock(false); }

    std::unique_ptr<TMusic> music;
};

TEST_F(Merge, ItemsAreAppendedWithShiftedIndicesAndTheEngineKeepsItsSettings)
{
    bool merged = false;
    music->OnMerge = [&](TMusicObject* sender, TStream& stream) {
        // The handler checks for the engine as sender and a fully read stream, so it only passes
        // if it runs after the whole record is consumed.
        merged = sender == music.get() && stream.Position() == stream.Size();
    };
    const uint16_t newId = RandomSectionId();
    auto stream = StreamOf(StoredSong());
    music->MergeFromStream(*stream);

    EXPECT_TRUE(merged);
    // The engine's 3 plus the stored A and B. The stored default instrument is not appended.
    ASSERT_EQ(music->Instruments->CountOf(-1), 5);
    EXPECT_EQ(music->Instruments->Items(3)->Name, "A");
    EXPECT_EQ(music->Instruments->Items(4)->Name, "B");
    ASSERT_EQ(music->Systems->CountOf(-1), 2);
    EXPECT_EQ(music->Systems->Items(1)->Name, "S");
    ASSERT_EQ(music->Tracks->CountOf(-1), 3);
    const TTrack& first = *music->Tracks->Items(1);
    EXPECT_EQ(first.Name, "T1");
    EXPECT_EQ(first.Id, 5);
    // Stored instrument 2 (B) shifts by 3 - 1 to 4. System 1 shifts by 1 - 1, so it stays 1.
    EXPECT_EQ(first.InstrumentIndex, 4);
    EXPECT_EQ(first.SystemIndex, 1);
    EXPECT_EQ(first.EventCount(), 1);
    const TTrack& second = *music->Tracks->Items(2);
    EXPECT_EQ(second.InstrumentIndex, 0) << "a stored default instrument becomes the engine's own";
    EXPECT_EQ(second.SystemIndex, 0);

    // The new record comes first, then the stored Top and Inner.
    ASSERT_EQ(music->Tracks->SectionCount, 3);
    const TSection* sections = music->Tracks->Sections;
    // The new record takes the random id and the engine's track collection name "Mine".
    EXPECT_EQ(sections[0].Id, newId);
    EXPECT_EQ(sections[0].ParentId, -1);
    EXPECT_EQ(sections[0].Mode, 0);
    EXPECT_EQ(SectionName(sections[0]), "Mine");
    EXPECT_EQ(sections[1].Id, 5);
    // Top's stored parent -1 is replaced by the new record's id, while Inner keeps its parent 5.
    EXPECT_EQ(sections[1].ParentId, newId);
    EXPECT_EQ(sections[2].ParentId, 5);

    // The engine's own tempo and master volume remain, not the stored 50 and 77.
    EXPECT_EQ(music->Tempo, 100);
    EXPECT_EQ(music->MasterSynth.Params.Volume, 128);
    EXPECT_FALSE(music->Modified);
}

// The engine of the fixture has 3 instruments and 1 tuning system; the stored
// track holds Stored as its instrument and its system index. Indices far out
// of range come from damaged or crafted files and shift in 32 bits, wrapping.
struct ShiftCase : NamedCase {
    int32_t stored;
    // Instruments shift by 2 here, because the engine holds 3.
    int32_t instrumentIndex;
    // With one system the shift is 0, so the expected index equals the stored one.
    int32_t systemIndex;
};

// Parameterised on the Merge fixture, so each case starts from the same engine.
class MergedIndex : public Merge, public testing::WithParamInterface<ShiftCase> {};

TEST_P(MergedIndex, NamesTheAppendedItem)
{
    const ShiftCase& c = GetParam();
    auto song = NewEngine();
    TTrack& stored = *song->Tracks->Items(song->Tracks->AddItem(5));
    stored.InstrumentIndex = c.stored;
    // The same stored value goes into both indices so that both shifts are checked in each case.
    stored.SystemIndex = c.stored;
    auto stream = StreamOf(RecordOf(*song));
    music->MergeFromStream(*stream);
    ASSERT_EQ(music->Tracks->CountOf(-1), 2);
    EXPECT_EQ(music->Tracks->Items(1)->InstrumentIndex, c.instrumentIndex);
    EXPECT_EQ(music->Tracks->Items(1)->SystemIndex, c.systemIndex);
}

// 1 + 2 = 3, -1 + 2 = 1, INT32_MAX + 2 wraps to INT32_MIN + 1, INT32_MIN + 2 does not wrap, and 0
// stays 0.
const ShiftCase kShiftCases[] = {
    {{"DefaultItem"}, 0, 0, 0},
    {{"FirstStoredItem"}, 1, 3, 1},
    {{"MinusOne"}, -1, 1, -1},
    {{"Highest"}, INT32_MAX, INT32_MIN + 1, INT32_MAX},
    {{"Lowest"}, INT32_MIN, INT32_MIN + 2, INT32_MIN},
};

INSTANTIATE_TEST_SUITE_P(StoredIndices, MergedIndex, testing::ValuesIn(kShiftCases), CaseName());

TEST_F(Merge, ASongOfDefaultItemsAddsOnlyTheNewSectionRecord)
{
    // A new engine's record holds only default items, so all the merge adds is the one section
    // record.
    auto stream = StreamOf(RecordOf(*NewEngine()));
    music->MergeFromStream(*stream);
    EXPECT_EQ(music->Instruments->CountOf(-1), 3);
    EXPECT_EQ(music->Systems->CountOf(-1), 1);
    EXPECT_EQ(music->Tracks->CountOf(-1), 1);
    EXPECT_EQ(music->Tracks->SectionCount, 1);
}

TEST_F(Merge, ARandomIdThatIsTakenUpdatesThatRecordInstead)
{
    // Under the fixed clock this is the id the merge will choose. Giving it to an existing record
    // makes it taken.
    const uint16_t takenId = RandomSectionId();
    NameSection(music->Tracks->Sections[0], takenId, 77, "Old");
    music->Tracks->SectionCount = 1;
    auto stream = StreamOf(RecordOf(*NewEngine()));
    music->MergeFromStream(*stream);
    // The taken record is overwritten with parent -1 and the engine's name, and no second record
    // is added.
    EXPECT_EQ(music->Tracks->SectionCount, 1);
    EXPECT_EQ(music->Tracks->Sections[0].ParentId, -1);
    EXPECT_EQ(SectionName(music->Tracks->Sections[0]), "Mine");
}

TEST_F(Merge, ADamagedOrOversizedSongIsRefusedBeforeAnythingChanges)
{
    const std::string stored = StoredSong();
    // The first two cases cut the stored bytes short. The third starts from MaxSections - 2 own
    // records, so the 2 stored records plus the new one would exceed the table by one.
    const struct {
        const char* what;
        std::string bytes;
        int32_t sectionCount;
    } cases[] = {
        {"truncated in the tracks", stored.substr(0, stored.size() - 80), 0},
        {"truncated in the header", stored.substr(0, 3), 0},
        {"sections beyond the table", stored, MaxSections - 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        music->Tracks->SectionCount = c.sectionCount;
        auto stream = StreamOf(c.bytes);
        EXPECT_THROW(music->MergeFromStream(*stream), EFormatError);
        // A refused merge leaves the stream where it started.
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(music->Instruments->CountOf(-1), 3);
        EXPECT_EQ(music->Tracks->CountOf(-1), 1);
        // The engine's section count, items and tracks stay as they were.
        EXPECT_EQ(music->Tracks->SectionCount, c.sectionCount);
    }
}

// A merge that fits to the last record is let through: the record that the
// merge adds is counted only when SetSection would add it.
TEST_F(Merge, ASongThatJustFitsIsMerged)
{
    const uint16_t newId = RandomSectionId();
    const struct {
        const char* what;
        int32_t sectionCount;
        bool idTaken;
        int32_t storedSections;
        int32_t lastId;
    } cases[] = {
        {"the new id is taken", MaxSections - 2, true, 2, 6},
        {"the table is too full for a set record", MaxSetSections, false, 1, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh engine and clock, and TearDown at its end restores the
        // real clock. The fixture still runs its own SetUp and TearDown around the whole test.
        SetUp();
        TTracks& tracks = *music->Tracks;
        for (int32_t i = 0; i < c.sectionCount; ++i)
            NameSection(tracks.Sections[i], 60000 + i, -1, "Own");
        if (c.idTaken)
            tracks.Sections[5].Id = newId;
        tracks.SectionCount = c.sectionCount;
        // In the second case the new record and the single stored Top are both added. For the
        // table to end full, MaxSetSections + 2 must equal MaxSections, with Top (id 5) last.
        auto stream = StreamOf(StoredSong(c.storedSections));
        EXPECT_NO_THROW(music->MergeFromStream(*stream));
        EXPECT_EQ(tracks.SectionCount, MaxSections);
        EXPECT_EQ(tracks.Sections[MaxSections - 1].Id, c.lastId);
        TearDown();
    }
}

// The collections' own merges check their stored records too.
TEST_F(Merge, ACollectionMergedOnItsOwnIsCheckedFirst)
{
    std::string tracks = RecordOf(*NewEngine()->Tracks);
    const int32_t storedSections = MaxSections + 76;
    // The test relies on the section count being the record's last four bytes. It is raised to
    // MaxSections + 76, and that many zeroed sections are appended, so the record is complete but
    // too big.
    PutInt32(tracks, tracks.size() - 4, storedSections);
    tracks += std::string(sizeof(TSection) * storedSections, '\0');
    music->Tracks->SectionCount = 2;
    auto stream = StreamOf(tracks);
    EXPECT_THROW(music->Tracks->MergeFromStream(*stream), EFormatError);
    EXPECT_EQ(music->Tracks->SectionCount, 2);
    EXPECT_EQ(stream->Position(), 0);

    auto song = NewEngine();
    song->Instruments->AddItem(1);
    const std::string instruments = RecordOf(*song->Instruments);
    // Cutting 10 bytes ends the record inside the added instrument.
    stream = StreamOf(instruments.substr(0, instruments.size() - 10));
    EXPECT_THROW(music->Instruments->MergeFromStream(*stream), EFormatError);
    EXPECT_EQ(music->Instruments->CountOf(-1), 3) << "no item half loaded";

    stream = StreamOf(instruments);
    // The intact record adds its one non-default item, so the count goes from 3 to 4.
    music->Instruments->MergeFromStream(*stream);
    EXPECT_EQ(music->Instruments->CountOf(-1), 4);
    EXPECT_EQ(stream->Position(), stream->Size());
}

TEST(RandomSectionIds, StayWithinTheirRange)
{
    // 300 clock values, spaced widely apart, each give an id that must fall within the range.
    for (uint32_t tick = 0; tick < 300; ++tick) {
        UseManualClock(true, tick * 7919);
        const uint16_t id = RandomSectionId();
        EXPECT_GE(id, 1);
        EXPECT_LE(id, 59995);
    }
    UseManualClock(false);
}

} // namespace
