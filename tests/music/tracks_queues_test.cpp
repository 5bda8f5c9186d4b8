/*
 * Checks the section record table (SetSection and FindSection) and the 256 section queues
 * (QueueSection, SetQueueChord, NextSection and ClearQueues). Each queue holds a list of waiting
 * sections, a current section, the last looping section it played and a chord mask, and
 * NextSection moves the queue forward by one entry. The closing randomized test builds two
 * identical songs and steps both with the same host traffic. One of them sets VisitEveryQueue, and
 * the test expects the two sequencers to stay equal at every step.
 */
#include "sequencer_fixture.h"
#include "tests/support/case_name.h"

#include <array>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {

using TracksQueuesTest = SequencerTest;

std::string NameOf(const TSection& section)
{
    // Name is length-prefixed: byte 0 holds the character count and the characters follow it, so
    // no terminator is read.
    return std::string(reinterpret_cast<const char*>(section.Name + 1), section.Name[0]);
}

TEST_F(TracksQueuesTest, SetSectionAddsAZeroedRecordAndUpdatesAnExistingOne)
{
    // These fields are dirtied before the first SetSection, to show that adding a record zeroes
    // the whole record.
    tracks_.Sections[0].Mode = 7;
    tracks_.Sections[0].Reserved2[15] = 9;
    tracks_.SetSection(12, -1, "Verse");
    ASSERT_EQ(tracks_.SectionCount, 1);
    TSection& section = tracks_.Sections[0];
    EXPECT_EQ(section.Id, 12);
    EXPECT_EQ(section.ParentId, -1);
    EXPECT_EQ(NameOf(section), "Verse");
    EXPECT_EQ(section.Mode, 0);
    EXPECT_EQ(section.Reserved2[15], 0);
    EXPECT_EQ(section.NextId, 0);

    section.Mode = 1;
    section.Loop = 1;
    // A 40-character name is cut to 31 characters. An update changes only the parent and name, so
    // Mode and Loop, set just above, survive.
    tracks_.SetSection(12, 4, std::string(40, 'x'));
    EXPECT_EQ(tracks_.SectionCount, 1);
    EXPECT_EQ(section.ParentId, 4);
    EXPECT_EQ(NameOf(section), std::string(31, 'x'));
    EXPECT_EQ(section.Mode, 1) << "an update keeps the playing fields";
    EXPECT_EQ(section.Loop, 1);
}

// Of 1024 new ids only 1023 records are kept, and id 1024 is dropped. Updating an existing record
// still works while the table is full.
TEST_F(TracksQueuesTest, SetSectionKeepsAtMost1023Records)
{
    for (int32_t id = 1; id <= 1024; ++id)
        tracks_.SetSection(id, -1, "S");
    EXPECT_EQ(tracks_.SectionCount, 1023);
    EXPECT_NE(tracks_.FindSection(1023), nullptr);
    EXPECT_EQ(tracks_.FindSection(1024), nullptr);
    tracks_.SetSection(5, 3, "Again");
    EXPECT_EQ(tracks_.FindSection(5)->ParentId, 3) << "existing records are still updated";
}

// Record 3 lies outside a count of 3, so its id is not found. Of the duplicate ids in records 1
// and 2, the lower index is returned. With a count far above the table size, the test still
// expects a miss for an absent id to return null.
TEST_F(TracksQueuesTest, FindSectionLooksOnlyAtCountedRecordsAndTakesTheFirst)
{
    tracks_.Sections[3].Id = 8;
    tracks_.SectionCount = 3;
    EXPECT_EQ(tracks_.FindSection(8), nullptr);
    tracks_.Sections[1].Id = 8;
    tracks_.Sections[2].Id = 8;
    EXPECT_EQ(tracks_.FindSection(8), &tracks_.Sections[1]);
    tracks_.SectionCount = 5000; // as a broken song might leave it
    EXPECT_EQ(tracks_.FindSection(-77), nullptr);
}

// Queuing a looping section right behind itself is dropped, so the queue stays at 1. A plain
// section is queued every time, giving 3, and looping after plain counts again, giving 4. On queue
// 4 nothing waits, so the current looping section takes the place of the last waiting one and the
// duplicate is dropped.
TEST_F(TracksQueuesTest, ALoopingSectionIsNotQueuedTwiceInARow)
{
    TSection& looping = AddSection(1, 1, true);
    TSection& plain = AddSection(2, 1);
    TSectionQueue& queue = tracks_.Queues[3];
    tracks_.QueueSection(3, &looping);
    tracks_.QueueSection(3, &looping);
    EXPECT_EQ(queue.Count, 1);
    tracks_.QueueSection(3, &plain);
    tracks_.QueueSection(3, &plain);
    EXPECT_EQ(queue.Count, 3);
    tracks_.QueueSection(3, &looping);
    EXPECT_EQ(queue.Count, 4);

    TSectionQueue& other = tracks_.Queues[4];
    other.CurrentSection = &looping;
    tracks_.QueueSection(4, &looping);
    EXPECT_EQ(other.Count, 0) << "the current section counts when nothing waits";
}

// After MaxWaitingSections entries the queue is full, so the further section is dropped and the
// last slot still holds plain. Queuing alone never makes a section current.
TEST_F(TracksQueuesTest, AQueueKeeps255WaitingSections)
{
    TSection& plain = AddSection(2, 1);
    TSection& last = AddSection(3, 1);
    for (int32_t i = 0; i < MaxWaitingSections; ++i)
        tracks_.QueueSection(255, &plain);
    tracks_.QueueSection(255, &last);
    const TSectionQueue& queue = tracks_.Queues[255];
    EXPECT_EQ(queue.Count, MaxWaitingSections);
    EXPECT_EQ(queue.Waiting[MaxWaitingSections - 1], &plain);
    EXPECT_EQ(queue.CurrentSection, nullptr);
}

// Only indices 0 to 255 name a queue. Each call with any other index leaves every queue untouched.
TEST_F(TracksQueuesTest, QueueIndicesOutsideTheTableAreIgnored)
{
    TSection& plain = AddSection(2, 1);
    for (int32_t index : {-1, -128, 256, 1000, INT32_MIN}) {
        tracks_.QueueSection(index, &plain);
        tracks_.SetQueueChord(index, 5);
        tracks_.NextSection(index, 0);
    }
    for (const TSectionQueue& queue : tracks_.Queues) {
        EXPECT_EQ(queue.Count, 0);
        EXPECT_EQ(queue.ChordMask, 0);
        EXPECT_EQ(queue.CurrentSection, nullptr);
    }
}

// A null pointer is queued as an empty entry. Taking a keeps the chord set earlier (0x10). Taking
// the empty entry leaves no current section and drops the chord, and taking b empties the queue.
TEST_F(TracksQueuesTest, NextSectionTakesTheOldestWaitingOne)
{
    TSection& a = AddSection(1, 1);
    TSection& b = AddSection(2, 1);
    TSectionQueue& queue = tracks_.Queues[0];
    tracks_.QueueSection(0, &a);
    tracks_.QueueSection(0, nullptr);
    tracks_.QueueSection(0, &b);
    tracks_.SetQueueChord(0, 0x10);
    tracks_.NextSection(0, 0);
    EXPECT_EQ(queue.CurrentSection, &a);
    ASSERT_EQ(queue.Count, 2);
    EXPECT_EQ(queue.Waiting[0], nullptr);
    EXPECT_EQ(queue.Waiting[1], &b);
    EXPECT_EQ(queue.ChordMask, 0x10);
    tracks_.NextSection(0, 0);
    EXPECT_EQ(queue.CurrentSection, nullptr);
    EXPECT_EQ(queue.ChordMask, 0) << "an empty entry clears the chord";
    tracks_.NextSection(0, 0);
    EXPECT_EQ(queue.CurrentSection, &b);
    EXPECT_EQ(queue.Count, 0);
}

// One case: the finished section's NextId, and the id that should become current after it.
struct NextIdCase : NamedCase {
    int32_t nextId;
    int32_t expectedId; // 0: none
};

class NextIdTest : public SequencerTest, public testing::WithParamInterface<NextIdCase> {};

// Sequence: the looping section becomes current and is remembered as LastLooping. Then finished
// replaces it, and with nothing waiting the third NextSection follows finished's NextId. -1 goes
// back to the looping section (id 1), 3 finds record 3, and 0 or the unknown 99 leave the queue
// stopped with its chord cleared.
TEST_P(NextIdTest, AFinishedSectionIsFollowedByItsNextId)
{
    const NextIdCase& c = GetParam();
    TSection& looping = AddSection(1, 1, true);
    TSection& finished = AddSection(2, 1);
    AddSection(3, 1);
    finished.NextId = c.nextId;
    TSectionQueue& queue = tracks_.Queues[6];
    tracks_.QueueSection(6, &looping);
    tracks_.NextSection(6, 0);
    EXPECT_EQ(queue.LastLooping, &looping);
    tracks_.QueueSection(6, &finished);
    tracks_.NextSection(6, 0);
    tracks_.SetQueueChord(6, 1);
    tracks_.NextSection(6, 0);
    if (c.expectedId == 0) {
        EXPECT_EQ(queue.CurrentSection, nullptr);
        EXPECT_EQ(queue.ChordMask, 0);
    } else {
        ASSERT_NE(queue.CurrentSection, nullptr);
        EXPECT_EQ(queue.CurrentSection->Id, c.expectedId);
        EXPECT_EQ(queue.ChordMask, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(NextIds, NextIdTest,
                         testing::Values(NextIdCase{{"NegativeReturnsToTheLastLooping"}, -1, 1},
                                         NextIdCase{{"ZeroStopsTheQueue"}, 0, 0},
                                         NextIdCase{{"PositiveFindsTheSection"}, 3, 3},
                                         NextIdCase{{"UnknownIdStopsTheQueue"}, 99, 0}),
                         CaseName());

// A record with id -4 can be found and queued, but taking it leaves no current section and clears
// the chord, as for an empty entry.
TEST_F(TracksQueuesTest, ARecordWithANegativeIdIsNeverCurrent)
{
    tracks_.SetSection(-4, -1, "Hidden");
    tracks_.QueueSection(2, tracks_.FindSection(-4));
    tracks_.SetQueueChord(2, 9);
    tracks_.NextSection(2, 0);
    EXPECT_EQ(tracks_.Queues[2].CurrentSection, nullptr);
    EXPECT_EQ(tracks_.Queues[2].ChordMask, 0);
}

// With RestartOffset 40, starting at 100 sets the start time of the tracks with the section's id
// to 100 - 40 = 60. With nothing waiting, the looping section stays current at 500 and restarts at
// 460. The track with id 6 is never touched.
TEST_F(TracksQueuesTest, ALoopingCurrentSectionStaysAndRestartsItsTracks)
{
    TSection& looping = AddSection(5, 1, true);
    looping.FixedLength = 1;
    looping.RestartOffset = 40;
    TTrack& track = AddTrack(5);
    TTrack& other = AddTrack(6);
    tracks_.QueueSection(0, &looping);
    tracks_.NextSection(0, 100);
    EXPECT_EQ(track.StartTime, 60);
    tracks_.NextSection(0, 500);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &looping);
    EXPECT_EQ(track.StartTime, 460);
    EXPECT_EQ(other.StartTime, 0);
}

// The first and last queue of each word of the busy-queue set among them.
TEST_F(TracksQueuesTest, ASectionQueuedOnAnyQueuePlaysItsTracks)
{
    AddSection(4, 1);
    TTrack& track = AddTrack(4);
    // A fixed-pitch instrument lets the track play in a queue whose chord mask is 0.
    track.InstrumentIndex = AddFixedPitchInstrument(); // plays without a chord
    track.AddEvent(ekNoteOn, 7, 60, 100, 0, 500);
    SetSongLength(5000);
    Play();
    // Each pass clears the queues and the voices first, so a sound can come only from the queue
    // tried in that pass.
    for (int32_t queue : {0, 63, 64, 127, 128, 191, 192, 255}) {
        SCOPED_TRACE(queue);
        tracks_.ClearQueues();
        track.Synth.Reset();
        tracks_.QueueSection(queue, tracks_.FindSection(4));
        Step();
        EXPECT_EQ(tracks_.Queues[queue].CurrentSection, tracks_.FindSection(4));
        EXPECT_TRUE(Sounds(track, 7));
    }
}

// Each of the three queues gets a current section, a LastLooping, one empty waiting entry and a
// chord. ClearQueues must reset all of them, including the first waiting slot.
TEST_F(TracksQueuesTest, ClearQueuesEmptiesEveryQueue)
{
    TSection& looping = AddSection(5, 1, true);
    for (int32_t q : {0, 128, 255}) {
        tracks_.QueueSection(q, &looping);
        tracks_.NextSection(q, 0);
        tracks_.QueueSection(q, nullptr);
        tracks_.SetQueueChord(q, 3);
    }
    tracks_.ClearQueues();
    for (const TSectionQueue& queue : tracks_.Queues) {
        EXPECT_EQ(queue.Count, 0);
        EXPECT_EQ(queue.CurrentSection, nullptr);
        EXPECT_EQ(queue.LastLooping, nullptr);
        EXPECT_EQ(queue.ChordMask, 0);
        EXPECT_EQ(queue.Waiting[0], nullptr);
    }
}

} // namespace

namespace {

// Queue indices of event ids at both ends and the edges of the 64-queue words.
constexpr int32_t TrafficQueues[] = {0, 1, 5, 62, 63, 64, 65, 127, 128, 200, 254, 255};

// A song whose tracks queue sections and set chords on many queues from
// their own events, built the same way for every seed.
std::unique_ptr<TMusic> MakeQueueTrafficSong(uint32_t seed)
{
    // The same seed gives the same sequence of draws, so two calls build identical songs.
    std::mt19937 random(seed);
    // Draws a value from 0 to n - 1. n must be positive.
    const auto below = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    auto music = std::make_unique<TMusic>(nullptr, false);
    TTracks& tracks = *music->Tracks;
    const int32_t fixedPitch = music->Instruments->AddItem(1);
    music->Instruments->Items(fixedPitch)->FixedPitch = 1;
    constexpr int32_t sectionIds = 12;
    for (int32_t id = 1; id <= sectionIds; ++id) {
        tracks.SetSection(id, -1, "S");
        TSection& section = *tracks.FindSection(id);
        // Mode 1 has two of the four slots, so it is drawn half the time and modes 0 and 2 a
        // quarter each.
        section.Mode = static_cast<uint8_t>(std::array{0, 1, 1, 2}[below(4)]);
        section.Loop = below(3) == 0;
        section.FixedLength = below(5) == 0;
        section.Length = 50 + below(300);
        section.RestartOffset = below(40);
        // NextId is -1 (back to the loop), 0 (stop), an existing id, or 99, which has no record.
        section.NextId = std::array{-1, 0, 1 + below(sectionIds), 99}[below(4)];
    }
    for (int32_t t = 0; t < 16; ++t) {
        // Track ids run from 1 to 14. Ids 13 and 14 have no section record.
        TTrack& track = *tracks.Items(tracks.AddItem(1 + below(sectionIds + 2)));
        track.Kind = tkNotes;
        track.SustainMode = 0;
        track.InstrumentIndex = below(2) == 0 ? fixedPitch : 0;
        track.Mute = below(8) == 0;
        track.Solo = below(30) == 0;
        for (int32_t e = 0; e < 8; ++e) {
            const int32_t time = below(600);
            // A TrafficQueues entry times 256, plus 1 to 256, gives the event id of a section or
            // chord event.
            const int32_t queueId = TrafficQueues[below(std::size(TrafficQueues))] * 256 + 1 + below(256);
            switch (below(3)) {
            case 0: track.AddEvent(ekNoteOn, 1 + below(4), 48 + below(24), 100, time, 20 + below(100)); break;
            // Section ids up to 13 are drawn, and 13 has no record.
            case 1: track.AddEvent(ekSection, queueId, 1 + below(sectionIds + 1), 0, time, 0); break;
            // Chord masks are 0 one time in three, and otherwise a single bit from 0 to 11.
            default: track.AddEvent(ekChord, queueId, below(3) == 0 ? 0 : 1 << below(12), 0, time, 0); break;
            }
        }
    }
    music->State = tsPlaying;
    return music;
}

// Section references as indices into the record table, so that two engines compare.
int32_t RecordIndex(const TTracks& tracks, const TSection* section)
{
    // Sections are compared as indices into the record table, because raw pointers differ between
    // two engines. Null becomes -1.
    return section ? static_cast<int32_t>(section - tracks.Sections) : -1;
}

// Compares state, both positions, each queue's waiting list, current section, LastLooping and
// chord, and each track's start time, cursor and voice count. An ASSERT stops the comparison at
// the first difference, and `where` names the seed and step.
void ExpectSameSequencer(TMusic& sparse, TMusic& full, const std::string& where)
{
    const TTracks& a = *sparse.Tracks;
    const TTracks& b = *full.Tracks;
    ASSERT_EQ(sparse.State, full.State) << where;
    ASSERT_EQ(a.Position, b.Position) << where;
    ASSERT_EQ(a.LivePosition, b.LivePosition) << where;
    for (int32_t q = 0; q < QueueCount; ++q) {
        const TSectionQueue& x = a.Queues[q];
        const TSectionQueue& y = b.Queues[q];
        ASSERT_EQ(x.Count, y.Count) << where << ", queue " << q;
        for (int32_t w = 0; w < x.Count; ++w)
            ASSERT_EQ(RecordIndex(a, x.Waiting[w]), RecordIndex(b, y.Waiting[w])) << where << ", queue " << q;
        ASSERT_EQ(RecordIndex(a, x.CurrentSection), RecordIndex(b, y.CurrentSection)) << where << ", queue " << q;
        ASSERT_EQ(RecordIndex(a, x.LastLooping), RecordIndex(b, y.LastLooping)) << where << ", queue " << q;
        ASSERT_EQ(x.ChordMask, y.ChordMask) << where << ", queue " << q;
    }
    for (int32_t t = 0; t < sparse.Tracks->CountOf(-1); ++t) {
        const TTrack& x = *sparse.Tracks->Items(t);
        const TTrack& y = *full.Tracks->Items(t);
        ASSERT_EQ(x.StartTime, y.StartTime) << where << ", track " << t;
        ASSERT_EQ(x.Cursor, y.Cursor) << where << ", track " << t;
        ASSERT_EQ(x.Synth.VoiceCount, y.Synth.VoiceCount) << where << ", track " << t;
    }
}

} // namespace

// The step visits only the queues that hold something, with the results of
// a walk over all 256.
TEST(QueueWalk, VisitingOnlyBusyQueuesMatchesTheFullWalk)
{
    // Each of the 12 seeds builds the same song twice. Only the full engine walks every queue.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        auto sparse = MakeQueueTrafficSong(seed);
        auto full = MakeQueueTrafficSong(seed);
        full->Tracks->VisitEveryQueue = true;
        // A second generator drives the host's actions. It is seeded from the song seed, so both
        // engines get the same action each step.
        std::mt19937 traffic(seed * 7919);
        const auto below = [&traffic](int32_t n) { return static_cast<int32_t>(traffic() % static_cast<uint32_t>(n)); };
        for (int32_t step = 0; step < 1500; ++step) {
            // The host's own traffic and transport, the same on both.
            const int32_t action = below(40);
            const int32_t queue = TrafficQueues[below(std::size(TrafficQueues))];
            // Record numbers go up to 13, past the 12 records, so null is queued too.
            const int32_t record = below(14);
            const int32_t mask = below(2) == 0 ? 0 : 1 << below(12);
            for (TMusic* music : {sparse.get(), full.get()}) {
                TTracks& tracks = *music->Tracks;
                TSection* section = record < tracks.SectionCount ? &tracks.Sections[record] : nullptr;
                if (action == 0)
                    tracks.QueueSection(queue, section);
                else if (action == 1)
                    tracks.SetQueueChord(queue, mask);
                else if (action == 2)
                    tracks.NextSection(queue, tracks.Position);
                else if (action == 3)
                    music->State = music->State == tsPlaying ? tsStopped : tsPlaying;
                else if (action == 4 && music->State == tsStopped)
                    music->Play();
            }
            for (TMusic* music : {sparse.get(), full.get()}) {
                // Each engine advances its clock by 10 and steps once. Render(0) only ages the
                // voices, so that sections relying on sounding voices can end.
                music->Clock += 10;
                music->Tracks->Advance();
                // The step alone: voices age and end, so that sections finish.
                for (int32_t t = 0; t < music->Tracks->CountOf(-1); ++t)
                    music->Tracks->Items(t)->Synth.Render(0);
            }
            ExpectSameSequencer(*sparse, *full, "seed " + std::to_string(seed) + ", step " + std::to_string(step));
        }
    }
}
