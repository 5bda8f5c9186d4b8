#include "app/random.h"
#include "music/kernel_settings.h"
#include "music/music.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        RandSeed(11);
        music = std::make_unique<TMusic>(nullptr, false);
        track = music->Tracks->Items(0);
    }

    const TMusicEvent& Event(int32_t index) const { return *track->Events[index]; }

    std::unique_ptr<TMusic> music;
    TTrack* track = nullptr;
};

TEST_F(Recording, NoteOffClosesThePairWithAFreshIdAndTheMinimumLength)
{
    const struct {
        int32_t offTime;
        int32_t duration;
    } cases[] = {{1050, 100}, {1250, 249}, {1101, 100}, {1102, 101}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offTime);
        track->ClearEvents();
        track->RecordEvent(1000, ekNoteOn, 7, 4, 5, 100);
        track->RecordEvent(c.offTime, ekNoteOff, 7, 4, 5, 90);
        ASSERT_EQ(track->EventCount(), 2);
        EXPECT_EQ(Event(0).Kind, ekNoteOn);
        EXPECT_EQ(Event(0).Pitch, 64);
        EXPECT_EQ(Event(0).Duration, c.duration);
        EXPECT_EQ(Event(1).Kind, ekNoteOff);
        EXPECT_EQ(Event(1).Pitch, 64);
        EXPECT_EQ(Event(1).Time, c.offTime);
        EXPECT_EQ(Event(1).Duration, -1);
        EXPECT_EQ(Event(1).Velocity, 90);
        EXPECT_EQ(Event(0).Id, Event(1).Id);
        EXPECT_NE(Event(0).Id, 7);
        EXPECT_GE(Event(0).Id, 0);
    }
}

TEST_F(Recording, TwoNoteOnsWithOneLiveIdCloseLatestFirstAndAClosedPairTakesNoMore)
{
    track->RecordEvent(1000, ekNoteOn, 7, 0, 5, 100);
    track->RecordEvent(1100, ekNoteOn, 7, 2, 5, 100);
    track->RecordEvent(1400, ekNoteOff, 7, 2, 5, 0);
    EXPECT_EQ(Event(0).Duration, -1);
    EXPECT_EQ(Event(1).Duration, 299);
    track->RecordEvent(1500, ekNoteOff, 7, 0, 5, 0);
    EXPECT_EQ(Event(0).Duration, 499);
    ASSERT_EQ(track->EventCount(), 4);
    track->RecordEvent(1600, ekNoteOff, 7, 0, 5, 0);
    EXPECT_EQ(track->EventCount(), 4);
}

TEST_F(Recording, VelocityNeedsASoundingVoiceAndOtherKindsGetFreshIds)
{
    track->RecordEvent(1000, ekVelocity, 3, 0, 0, 50);
    EXPECT_EQ(track->EventCount(), 0);
    track->Synth.VoiceCount = 1;
    track->RecordEvent(1000, ekVelocity, 3, 1, 1, 50);
    track->RecordEvent(1010, ekPedalDown, 3, 32, 0, 127);
    track->Synth.VoiceCount = 0;
    ASSERT_EQ(track->EventCount(), 2);
    EXPECT_EQ(Event(0).Kind, ekVelocity);
    EXPECT_EQ(Event(0).Pitch, 13);
    EXPECT_NE(Event(0).Id, 3);
    EXPECT_EQ(Event(1).Kind, ekPedalDown);
    EXPECT_EQ(Event(1).Pitch, 32);
    EXPECT_NE(Event(1).Id, 3);
    EXPECT_TRUE(music->Modified);
}

std::vector<TStereoFrame> Frames(int32_t count, int16_t value)
{
    return std::vector<TStereoFrame>(static_cast<size_t>(count), TStereoFrame{value, static_cast<int16_t>(-value)});
}

TEST_F(Recording, AudioGrowsTheOpenEventAndClosesItPastTheLimit)
{
    track->Kind = tkAudio;
    const auto first = Frames(80, 5);
    track->RecordAudio(1000, ekAudio, 9, first.data(), 80, 128);
    ASSERT_EQ(track->EventCount(), 1);
    ASSERT_NE(Event(0).Wave, nullptr);
    EXPECT_EQ(Event(0).Kind, ekAudio);
    EXPECT_EQ(Event(0).Wave->Length, 80);
    EXPECT_EQ(Event(0).Duration, -1);
    EXPECT_EQ(Event(0).Wave->SamplesPerSec, SampleRate);

    const auto second = Frames(80, 7);
    track->RecordAudio(1010, ekAudio, 99, second.data(), 80, 128);
    ASSERT_EQ(track->EventCount(), 1);
    EXPECT_EQ(Event(0).Wave->Length, 160);
    EXPECT_EQ(Event(0).Duration, 10);
    EXPECT_EQ(Event(0).Wave->Data[0], 5);
    EXPECT_EQ(Event(0).Wave->Data[160], 7);
    EXPECT_EQ(Event(0).Wave->Data[161], -7);

    // Past 131,072 frames the next buffer closes the event and opens a new one.
    const auto big = Frames(131072, 1);
    track->RecordAudio(1020, ekAudio, 99, big.data(), 131072, 128);
    ASSERT_EQ(Event(0).Wave->Length, 131232);
    const auto after = Frames(80, 3);
    track->RecordAudio(4000, ekAudio, 1234, after.data(), 80, 128);
    ASSERT_EQ(track->EventCount(), 3);
    EXPECT_EQ(Event(0).Duration, 3000);
    EXPECT_EQ(Event(1).Kind, ekNoteOff);
    EXPECT_EQ(Event(1).Id, Event(0).Id);
    EXPECT_EQ(Event(1).Time, 4000);
    EXPECT_EQ(Event(2).Kind, ekAudio);
    EXPECT_EQ(Event(2).Id, 1234);
    EXPECT_EQ(Event(2).Wave->Length, 80);

    // A second note-off after the close does nothing.
    track->RecordAudio(4010, ekNoteOff, 0, nullptr, 0, 128);
    track->RecordAudio(4020, ekNoteOff, 0, nullptr, 0, 128);
    EXPECT_EQ(track->EventCount(), 4);
}

TEST_F(Recording, ANonAudioEventOnAnEmptyAudioTrackIsDropped)
{
    track->Kind = tkAudio;
    track->RecordAudio(1000, ekNoteOff, 5, nullptr, 0, 128);
    EXPECT_EQ(track->EventCount(), 0);
}

TEST_F(Recording, ControlEventDurations)
{
    // A group 5000 ms long: section 40's track holds a note of that length.
    const int32_t index = music->Tracks->AddItem(40);
    music->Tracks->Items(index)->AddEvent(ekNoteOn, 1, 60, 100, 0, 5000);
    const int32_t shortIndex = music->Tracks->AddItem(41);
    music->Tracks->Items(shortIndex)->AddEvent(ekNoteOn, 1, 60, 100, 0, 40);

    const struct {
        int32_t kind;
        int32_t pitch;
        int32_t duration;
    } cases[] = {{ekSection, -1, 100}, {ekSection, 41, 100}, {ekSection, 40, 5000}, {ekChord, 0x91, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " pitch " << c.pitch);
        track->ClearEvents();
        track->AddControlEvent(700, c.kind, 3, c.pitch);
        ASSERT_EQ(track->EventCount(), 1);
        EXPECT_EQ(Event(0).Kind, c.kind);
        EXPECT_EQ(Event(0).Pitch, c.pitch);
        EXPECT_EQ(Event(0).Velocity, -1);
        EXPECT_EQ(Event(0).Duration, c.duration);
    }
    track->ClearEvents();
    track->AddControlEvent(700, ekNoteOn, 3, 60);
    EXPECT_EQ(track->EventCount(), 0);
}

} // namespace
