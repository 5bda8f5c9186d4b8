/*
 * Checks a track's default values, what Clear resets or keeps, and that a track's events and their
 * audio data are released along with it or with the whole engine. Each test uses the first track
 * of an engine built as TMusic(nullptr, false).
 */
#include "music/music.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TrackTest : public testing::Test {
protected:
    // Declared before track_, so the engine already exists when track_ is bound to its track at
    // index 0. Members are initialised in declaration order.
    std::unique_ptr<TMusic> music_ = std::make_unique<TMusic>(nullptr, false);
    TTrack& track_ = *music_->Tracks->Items(0);
};

TEST_F(TrackTest, ANewTrackHasItsDefaults)
{
    EXPECT_EQ(track_.GetTypeName(), "Track");
    EXPECT_EQ(track_.Id, 0);
    EXPECT_EQ(track_.Kind, tkNotes);
    EXPECT_EQ(track_.Channel, 0);
    EXPECT_EQ(track_.SystemIndex, 0);
    EXPECT_EQ(track_.InstrumentIndex, 0);
    EXPECT_EQ(track_.SustainMode, 1);
    EXPECT_EQ(track_.LowKey, 0);
    EXPECT_EQ(track_.HighKey, 127);
    EXPECT_EQ(track_.Pedal, 1);
    EXPECT_EQ(track_.MinPitch, 127);
    EXPECT_EQ(track_.EventCount(), 0);
    EXPECT_EQ(track_.Cursor, 0);
    EXPECT_EQ(track_.Current.Kind, 0);
    EXPECT_EQ(track_.Synth.Music, music_.get());
    EXPECT_EQ(track_.Synth.Params.Volume, 128);
}

// Every field is changed first so the test can tell which ones Clear resets. Comment, Id, Opaque
// and Opaque124 keep their values, while Opaque8 and OpaqueWord are zeroed.
TEST_F(TrackTest, ClearResetsTheSettingsAndKeepsTheOpaqueBytes)
{
    track_.Name = "Lead";
    track_.Comment = "kept";
    track_.Id = 12;
    track_.Kind = tkChord;
    track_.Channel = 4;
    track_.SystemIndex = 2;
    track_.InstrumentIndex = 3;
    track_.Opaque = 0x5A;
    track_.Solo = track_.Mute = track_.Armed = 1;
    track_.Opaque8[7] = 1;
    track_.OpaqueWord = 99;
    track_.Opaque124[123] = 0x77;
    track_.SustainMode = -1;
    track_.DecayOffset = 5;
    track_.LowKey = 40;
    track_.HighKey = 50;
    track_.Synth.Params.Volume = 3;
    track_.StartTime = 900;
    track_.TransposeOffset = 2;
    track_.Pedal = 0;
    track_.Cursor = 4;
    track_.Current.Kind = ekNoteOn;
    // Lowered first so that the last check proves Clear itself sets Modified.
    music_->Modified = false;

    track_.Clear();
    EXPECT_TRUE(track_.Name.empty());
    EXPECT_EQ(track_.Comment, "kept");
    EXPECT_EQ(track_.Id, 12);
    EXPECT_EQ(track_.Kind, tkNotes);
    EXPECT_EQ(track_.Channel, 0);
    EXPECT_EQ(track_.SystemIndex, 0);
    EXPECT_EQ(track_.InstrumentIndex, 0);
    EXPECT_EQ(track_.Opaque, 0x5A);
    EXPECT_EQ(track_.Solo + track_.Mute + track_.Armed, 0);
    EXPECT_EQ(track_.Opaque8[7], 0);
    EXPECT_EQ(track_.OpaqueWord, 0u);
    EXPECT_EQ(track_.Opaque124[123], 0x77);
    EXPECT_EQ(track_.SustainMode, 1);
    EXPECT_EQ(track_.DecayOffset, 0);
    EXPECT_EQ(track_.LowKey, 0);
    EXPECT_EQ(track_.HighKey, 127);
    EXPECT_EQ(track_.Synth.Params.Volume, 128);
    EXPECT_EQ(track_.StartTime, 0);
    EXPECT_EQ(track_.TransposeOffset, 0);
    EXPECT_EQ(track_.Pedal, 1);
    EXPECT_EQ(track_.Cursor, 0);
    EXPECT_EQ(track_.Current.Kind, 0);
    // Unlike a new track, a cleared one counts chords from pitch 0.
    EXPECT_EQ(track_.MinPitch, 0);
    EXPECT_TRUE(music_->Modified);
}

// The wave buffer belongs to the audio event. DeleteEvent with the out-of-range indices 5 and -1
// removes nothing, so both events are still there when Clear runs.
TEST_F(TrackTest, ClearingFreesEveryEventWithItsAudio)
{
    auto* wave = new TWaveData{};
    wave->Length = 3;
    wave->Data = new int16_t[6]{};
    track_.Events.push_back(std::make_unique<TMusicEvent>(TMusicEvent{ekNoteOn, 1, 60, 100, 0, 50, nullptr}));
    track_.Events.push_back(std::make_unique<TMusicEvent>(TMusicEvent{ekAudio, 2, 0, 128, 10, 30, wave}));
    track_.DeleteEvent(5);
    track_.DeleteEvent(-1);
    EXPECT_EQ(track_.EventCount(), 2);
    track_.Clear();
    EXPECT_EQ(track_.EventCount(), 0);
}

// The audio event sits on a second track owned by the engine. The test makes no check after reset:
// it passes when destroying the engine, and with it every track's events, completes.
TEST_F(TrackTest, FreeingTheEngineFreesTheEventsOfEveryTrack)
{
    TTrack& second = *music_->Tracks->Items(music_->Tracks->AddItem(3));
    auto* wave = new TWaveData{};
    wave->Length = 1;
    wave->Data = new int16_t[2]{};
    second.Events.push_back(std::make_unique<TMusicEvent>(TMusicEvent{ekAudio, 2, 0, 128, 10, 30, wave}));
    EXPECT_EQ(second.Owner, music_.get());
    music_.reset();
}

} // namespace
