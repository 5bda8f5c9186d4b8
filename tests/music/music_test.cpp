/*
 * Checks the state of a freshly built TMusic engine, made with a null first argument and false,
 * before any device is opened. The tests cover its scalar defaults, its zeroed audio buffers and
 * headers, and the single default item in each of its collections. They also show that Clear
 * resets only the modified flag, and that destroying an engine without devices still fires one
 * state report. Each test builds and owns its own engine through make_unique, so no state passes
 * between tests.
 */
#include "music/music.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Music, NewEngineHasItsDefaults)
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    EXPECT_EQ(music->GetTypeName(), "Music");
    // With a null first argument the engine reports itself as its Owner, and its master
    // synthesiser points back to it.
    EXPECT_EQ(music->Owner, music.get());
    // The same Id of 65535 is expected on each collection in the third test.
    EXPECT_EQ(music->Id, 65535);
    EXPECT_EQ(music->Version[0], 0);
    EXPECT_EQ(music->Version[1], 1);
    EXPECT_EQ(music->Tempo, 100);
    EXPECT_EQ(music->ChannelMode, 0);
    EXPECT_EQ(music->State, tsStopped);
    EXPECT_EQ(music->Clock, 0);
    EXPECT_FALSE(music->Modified);
    EXPECT_FALSE(music->DevicesOpen);
    EXPECT_FALSE(music->MetronomeBar);
    EXPECT_FALSE(music->MetronomeBeat);
    EXPECT_FALSE(music->OnStateChange);
    EXPECT_FALSE(music->OnSave);
    EXPECT_FALSE(music->OnLoad);
    EXPECT_FALSE(music->OnMerge);
    EXPECT_TRUE(music->FileName.empty());
    EXPECT_TRUE(music->Name.empty());
    EXPECT_TRUE(music->Comment.empty());
    EXPECT_EQ(music->MasterSynth.Music, music.get());
    EXPECT_EQ(music->MasterSynth.Params.Volume, 128);
    EXPECT_EQ(music->OutIndex, 0);
    EXPECT_EQ(music->InIndex, 0);
}

TEST(Music, ANewEngineHasSilentBuffersAndEmptyHeaders)
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    // Every byte is compared, so padding inside the buffer and header structs must be zero as well
    // as the fields.
    const auto allZero = [](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(allZero(music->OutBuffers, sizeof music->OutBuffers));
    EXPECT_TRUE(allZero(music->InBuffers, sizeof music->InBuffers));
    EXPECT_TRUE(allZero(music->OutHeaders, sizeof music->OutHeaders));
    EXPECT_TRUE(allZero(music->InHeaders, sizeof music->InHeaders));
    EXPECT_TRUE(allZero(music->ReservedBlock, sizeof music->ReservedBlock));
    // Each bank's byte size is pinned to 24 × 1920, so changing the buffer count, frames per
    // buffer or the frame layout fails here.
    EXPECT_EQ(sizeof music->OutBuffers, size_t{24 * 1920});
    EXPECT_EQ(sizeof music->InBuffers, size_t{24 * 1920});
    EXPECT_EQ(music->WaveOut.Handle, 0u);
    EXPECT_EQ(music->WaveIn.Handle, 0u);
}

TEST(Music, EachCollectionStartsWithItsDefaultItem)
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    const TMusicCollection* collections[] = {music->Instruments.get(), music->Systems.get(), music->Tracks.get()};
    for (const TMusicCollection* collection : collections) {
        SCOPED_TRACE(collection->GetTypeName());
        // On a fresh collection both arguments count only the default item, which gives 1.
        EXPECT_EQ(collection->CountOf(-1), 1);
        EXPECT_EQ(collection->CountOf(0), 1);
        EXPECT_EQ(collection->Owner, music.get());
        EXPECT_EQ(collection->Id, 65535);
    }
    // The default item in each collection is named "-" and owned by the engine, not by its
    // collection.
    EXPECT_EQ(music->Instruments->Items(0)->Name, "-");
    EXPECT_EQ(music->Systems->Items(0)->Name, "-");
    EXPECT_EQ(music->Tracks->Items(0)->Name, "-");
    EXPECT_EQ(music->Instruments->Items(0)->Owner, music.get());
    EXPECT_EQ(music->Systems->Items(0)->Owner, music.get());
    EXPECT_EQ(music->Tracks->Items(0)->Owner, music.get());
}

} // namespace

namespace {

TEST(Music, ClearOnlyForgetsTheEdit)
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    music->Name = "Song";
    music->Tempo = 150;
    music->Instruments->AddItem(1);
    music->Tracks->AddItem(1);
    music->Modified = true;
    // Name, tempo and the added items all survive Clear; only Modified drops back to false.
    music->Clear();
    EXPECT_FALSE(music->Modified);
    EXPECT_EQ(music->Name, "Song");
    EXPECT_EQ(music->Tempo, 150);
    // Two items remain: the default one plus the one added with id 1.
    EXPECT_EQ(music->Instruments->CountOf(-1), 2);
    EXPECT_EQ(music->Tracks->CountOf(-1), 2);
    EXPECT_EQ(music->GetTypeName(), "Music");
}

TEST(Music, AnEngineWithoutDevicesIsFreedWithoutThem)
{
    auto music = std::make_unique<TMusic>(nullptr, false);
    // Counts state reports made while the engine is destroyed; the callback fails the test if any
    // other object sends one.
    int32_t reports = 0;
    const TMusicObject* tracks = music->Tracks.get();
    music->OnStateChange = [&](TMusicObject* sender, int32_t) {
        EXPECT_EQ(sender, tracks);
        ++reports;
    };
    EXPECT_FALSE(music->DevicesOpen);
    music.reset();
    // The track collection reports the state once more as it is cleared on its way out.
    EXPECT_EQ(reports, 1);
}

} // namespace
