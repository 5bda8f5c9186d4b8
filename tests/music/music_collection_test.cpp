/*
 * Tests the behaviour the engine's collections share, on an engine without devices and mostly
 * through its tuning systems. Lookups out of range fall back to item 0, and an empty collection
 * creates a placeholder to serve as that item. CountOf counts every item for id -1, or only the
 * items of one id. Clear empties a collection without marking the song modified, and for tracks it
 * also resets the sequencer fields and reports the state.
 */
#include "music/music.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A collection of the base class's own, which has no item class.
class TPlainCollection final : public TMusicCollection {
public:
    using TMusicCollection::TMusicCollection;
    // This is the only override, so the collection keeps the base class's AddItem.
    std::string GetTypeName() const override { return "Plain"; }
};

class MusicCollectionTest : public testing::Test {
protected:
    std::unique_ptr<TMusic> music_ = std::make_unique<TMusic>(nullptr, false);
    // A fresh engine's systems already hold item 0, so the first added item gets index 1.
    TSystems& systems_ = *music_->Systems;
};

TEST_F(MusicCollectionTest, AnIndexOutOfRangeGivesItemZero)
{
    systems_.AddItem(7);
    TSystem* first = systems_.Items(0);
    TSystem* second = systems_.Items(1);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->Id, 7);
    // Negative and too-large indices alike, including both ends of int32, give item 0.
    for (const int32_t index : {2, 5, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(systems_.GetItem(index), first) << index;
}

TEST_F(MusicCollectionTest, CountOfCountsAllItemsOrThoseOfOneId)
{
    systems_.AddItem(7);
    systems_.AddItem(7);
    systems_.AddItem(-1);
    struct Case {
        int32_t id;
        int32_t count;
    };
    // Item 0 has id 0, and AddItem(-1) gives id 65535. An id of 65536 + 7 does not match 7, and
    // only -1 means all, so -2 matches nothing.
    const Case cases[] = {{-1, 4}, {0, 1}, {7, 2}, {65535, 1}, {3, 0}, {65536 + 7, 0}, {-2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(systems_.CountOf(c.id), c.count) << c.id;
    EXPECT_EQ(music_->Instruments->CountOf(65535), 0);
}

TEST_F(MusicCollectionTest, ClearEmptiesAndAddItemStartsAgainAtIndexZero)
{
    systems_.AddItem(3);
    systems_.Name = "kept";
    music_->Modified = false;
    systems_.Clear();
    EXPECT_EQ(systems_.CountOf(-1), 0);
    EXPECT_EQ(systems_.Name, "kept");
    EXPECT_FALSE(music_->Modified);
    EXPECT_EQ(systems_.AddItem(-1), 0);
    // After Clear the new item takes index 0, and an id of -1 becomes 65535.
    EXPECT_EQ(systems_.Items(0)->Id, 65535);
    EXPECT_FALSE(music_->Modified);
}

TEST_F(MusicCollectionTest, AnEmptiedCollectionStillGivesAnItem)
{
    systems_.Clear();
    // Any index on an empty collection creates a placeholder named "-" with id 0 and returns it,
    // and it then serves as item 0.
    TSystem* item = systems_.Items(3);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, "-");
    EXPECT_EQ(item->Id, 0);
    EXPECT_EQ(systems_.CountOf(-1), 1);
    EXPECT_EQ(systems_.Items(0), item);

    music_->Tracks->Clear();
    EXPECT_EQ(music_->Tracks->Items(0)->Name, "-");
    EXPECT_EQ(music_->Tracks->CountOf(-1), 1);
}

TEST_F(MusicCollectionTest, TheBaseAddItemCreatesNothingAndMarksTheSongModified)
{
    TPlainCollection plain(music_.get());
    music_->Modified = false;
    // The base AddItem returns -1 and adds nothing, yet it still sets Modified.
    EXPECT_EQ(plain.AddItem(5), -1);
    EXPECT_TRUE(music_->Modified);
    EXPECT_EQ(plain.CountOf(-1), 0);
    EXPECT_EQ(plain.GetItem(0), nullptr);
}

TEST_F(MusicCollectionTest, NewObjectsCarryTheirVersionAndAnEmptyComment)
{
    systems_.AddItem(1);
    const TMusicObject* objects[] = {systems_.Items(1), music_->Tracks.get(), music_->Instruments->Items(0)};
    for (const TMusicObject* object : objects) {
        SCOPED_TRACE(object->GetTypeName());
        // Each of a system, the track collection and an instrument carries version 0.1.
        EXPECT_EQ(object->Version[0], 0);
        EXPECT_EQ(object->Version[1], 1);
        EXPECT_TRUE(object->Comment.empty());
        EXPECT_EQ(object->Owner, music_.get());
    }
}

TEST_F(MusicCollectionTest, TracksGetChannelsWithoutNine)
{
    TTracks& tracks = *music_->Tracks;
    while (tracks.CountOf(-1) < 12)
        tracks.AddItem(-1);
    std::vector<int> channels;
    for (int32_t i = 0; i < 12; ++i)
        channels.push_back(tracks.Items(i)->Channel);
    // Channel 9 is skipped, so track 9 gets channel 10 and track 11 gets channel 12.
    EXPECT_EQ(channels, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12}));
    // Index 12 is out of range and gives track 0.
    EXPECT_EQ(tracks.Items(12), tracks.Items(0));
}

TEST_F(MusicCollectionTest, ClearingTheTracksResetsTheSequencerAndReportsTheState)
{
    TTracks& tracks = *music_->Tracks;
    tracks.Position = 500;
    tracks.LastClock = 40;
    tracks.LivePosition = 30;
    tracks.LiveClock = 20;
    tracks.SectionCount = 2;
    tracks.Sections[0].Id = 9;
    tracks.ChordKeys = 5;
    tracks.LastBar = 3;
    tracks.LastBeat = 4;
    tracks.Queues[1].Count = 1;
    music_->State = tsPaused;
    std::vector<std::pair<TMusicObject*, int32_t>> calls;
    music_->OnStateChange = [&](TMusicObject* sender, int32_t state) { calls.emplace_back(sender, state); };

    // Clear zeroes the positions, clocks, section count and chord keys. It keeps the section
    // table's contents, the last bar and beat, and the queues.
    tracks.Clear();
    EXPECT_EQ(tracks.Position, 0);
    EXPECT_EQ(tracks.LastClock, 0);
    EXPECT_EQ(tracks.LivePosition, 0);
    EXPECT_EQ(tracks.LiveClock, 0);
    EXPECT_EQ(tracks.SectionCount, 0);
    EXPECT_EQ(tracks.ChordKeys, 0u);
    EXPECT_EQ(tracks.CountOf(-1), 0);
    EXPECT_EQ(tracks.Sections[0].Id, 9);
    EXPECT_EQ(tracks.LastBar, 3);
    EXPECT_EQ(tracks.LastBeat, 4);
    EXPECT_EQ(tracks.Queues[1].Count, 1);
    ASSERT_EQ(calls.size(), 1u);
    // Reported once, with the tracks as sender and the state left unchanged.
    EXPECT_EQ(calls[0].first, &tracks);
    EXPECT_EQ(calls[0].second, tsPaused);
    // Freeing the engine clears the tracks once more, after calls is gone.
    music_->OnStateChange = nullptr;
}

} // namespace
