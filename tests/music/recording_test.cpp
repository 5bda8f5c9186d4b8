/*
 * Exercises recording into a track. RecordEvent pairs note-ons with note-offs, RecordAudio grows
 * one open audio event buffer by buffer, and AddControlEvent picks durations for section and chord
 * events. Each test seeds the random generator before building a fresh engine and then records
 * into the engine's default track 0. Parameterised suites run the same checks over clock-wrap and
 * boundary cases, and Event reads back a recorded event by its index.
 */
#include "app/random.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "tests/support/case_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

class Recording : public testing::Test {
protected:
    void SetUp() override
    {
        // Seeding before the engine is built keeps the engine's random draws the same on every
        // run.
        RandSeed(11);
        music = std::make_unique<TMusic>(nullptr, false);
        track = music->Tracks->Items(0);
    }

    // The index must be below EventCount, so the tests assert the count before they call this.
    const TMusicEvent& Event(int32_t index) const { return *track->Events[index]; }

    std::unique_ptr<TMusic> music;
    TTrack* track = nullptr;
};

// Song time is a 32-bit clock that wraps, so a duration is the wrapped
// difference of two times; so is the stored pitch, Pitch + 12 x Octave.
struct NoteCase : NamedCase {
    int32_t onTime;
    int32_t offTime;
    int32_t duration;
    int32_t pitch;
    int32_t octave;
    int32_t storedPitch;
};

class RecordedNote : public Recording, public testing::WithParamInterface<NoteCase> {};

TEST_P(RecordedNote, NoteOffClosesThePairWithAFreshIdAndTheMinimumLength)
{
    const NoteCase& c = GetParam();
    // Both events use caller id 7; the pair should end up sharing a new id instead.
    track->RecordEvent(c.onTime, ekNoteOn, 7, c.pitch, c.octave, 100);
    track->RecordEvent(c.offTime, ekNoteOff, 7, c.pitch, c.octave, 90);
    ASSERT_EQ(track->EventCount(), 2);
    EXPECT_EQ(Event(0).Kind, ekNoteOn);
    EXPECT_EQ(Event(0).Pitch, c.storedPitch);
    EXPECT_EQ(Event(0).Duration, c.duration);
    EXPECT_EQ(Event(1).Kind, ekNoteOff);
    EXPECT_EQ(Event(1).Pitch, c.storedPitch);
    EXPECT_EQ(Event(1).Time, c.offTime);
    // A note-off stores −1 as its duration, while the note-on takes the length of the pair.
    EXPECT_EQ(Event(1).Duration, -1);
    EXPECT_EQ(Event(1).Velocity, 90);
    EXPECT_EQ(Event(0).Id, Event(1).Id);
    EXPECT_NE(Event(0).Id, 7);
    EXPECT_GE(Event(0).Id, 0);
}

// Duration is the wrapped difference minus one, raised to at least 100. For example, 1250 − 1000 −
// 1 gives 249, 1102 gives 101, and 1050 gives 49, which is raised to 100. A wrapped difference
// that is negative is also raised to 100. Pitch 4 with octave 5 gives 4 + 60 = 64. With octave
// INT32_MAX, 12 × INT32_MAX wraps to −12, giving −8; with INT32_MIN it wraps to 0, giving 4.
const NoteCase kNoteCases[] = {
    {{"RaisedToTheMinimum"}, 1000, 1050, 100, 4, 5, 64},
    {{"Long"}, 1000, 1250, 249, 4, 5, 64},
    {{"JustBelowTheMinimum"}, 1000, 1101, 100, 4, 5, 64},
    {{"JustAboveTheMinimum"}, 1000, 1102, 101, 4, 5, 64},
    {{"AcrossTheClockWrap"}, INT32_MAX - 99, INT32_MIN + 200, 299, 4, 5, 64},
    // A loaded note-on far back: the wrapped difference is negative.
    {{"MoreThanHalfTheClockApart"}, INT32_MIN + 10, 1000, 100, 4, 5, 64},
    {{"HighestOctave"}, 1000, 1250, 249, 4, INT32_MAX, -8},
    {{"LowestOctave"}, 1000, 1250, 249, 4, INT32_MIN, 4},
};

INSTANTIATE_TEST_SUITE_P(Notes, RecordedNote, testing::ValuesIn(kNoteCases), CaseName());

TEST_F(Recording, TwoNoteOnsWithOneLiveIdCloseLatestFirstAndAClosedPairTakesNoMore)
{
    // Two note-ons share id 7. The first note-off closes the later one, 1400 − 1100 − 1 = 299, and
    // leaves the first open at −1. The next note-off closes the first, 1500 − 1000 − 1 = 499. Once
    // both pairs are closed, a third note-off adds nothing.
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
    // A velocity event is dropped while no voice sounds; with VoiceCount forced to 1 it is kept.
    track->RecordEvent(1000, ekVelocity, 3, 0, 0, 50);
    EXPECT_EQ(track->EventCount(), 0);
    track->Synth.VoiceCount = 1;
    track->RecordEvent(1000, ekVelocity, 3, 1, 1, 50);
    track->RecordEvent(1010, ekPedalDown, 3, 32, 0, 127);
    track->Synth.VoiceCount = 0;
    ASSERT_EQ(track->EventCount(), 2);
    EXPECT_EQ(Event(0).Kind, ekVelocity);
    // The stored pitch is 1 + 12 × 1 = 13, and the pedal's 32 with octave 0 stays 32.
    EXPECT_EQ(Event(0).Pitch, 13);
    EXPECT_NE(Event(0).Id, 3);
    EXPECT_EQ(Event(1).Kind, ekPedalDown);
    EXPECT_EQ(Event(1).Pitch, 32);
    EXPECT_NE(Event(1).Id, 3);
    EXPECT_TRUE(music->Modified);
}

std::vector<TStereoFrame> Frames(int32_t count, int16_t value)
{
    // Right is the negation of Left, so a wave's interleaved data reads value, −value.
    return std::vector<TStereoFrame>(static_cast<size_t>(count), TStereoFrame{value, static_cast<int16_t>(-value)});
}

TEST_F(Recording, AudioGrowsTheOpenEventAndClosesItPastTheLimit)
{
    track->Kind = tkAudio;
    const auto first = Frames(80, 5);
    // The first buffer opens an event that stays open, with duration −1, and uses the engine's
    // sample rate.
    track->RecordAudio(1000, ekAudio, 9, first.data(), 80, 128);
    ASSERT_EQ(track->EventCount(), 1);
    ASSERT_NE(Event(0).Wave, nullptr);
    EXPECT_EQ(Event(0).Kind, ekAudio);
    EXPECT_EQ(Event(0).Wave->Length, 80);
    EXPECT_EQ(Event(0).Duration, -1);
    EXPECT_EQ(Event(0).Wave->SamplesPerSec, SampleRate);

    const auto second = Frames(80, 7);
    // Later buffers extend the open event whatever id they carry. Unlike a note, its duration is
    // the plain difference, 1010 − 1000 = 10, with no minimum.
    track->RecordAudio(1010, ekAudio, 99, second.data(), 80, 128);
    ASSERT_EQ(track->EventCount(), 1);
    EXPECT_EQ(Event(0).Wave->Length, 160);
    EXPECT_EQ(Event(0).Duration, 10);
    EXPECT_EQ(Event(0).Wave->Data[0], 5);
    // Each frame takes two samples, so index 160 is the left sample of frame 80, the first frame
    // of the second buffer.
    EXPECT_EQ(Event(0).Wave->Data[160], 7);
    EXPECT_EQ(Event(0).Wave->Data[161], -7);

    // Past 131,072 frames the next buffer closes the event and opens a new one.
    const auto big = Frames(131072, 1);
    track->RecordAudio(1020, ekAudio, 99, big.data(), 131072, 128);
    // 80 + 80 + 131072 = 131232 frames passes the limit. The next buffer then closes the event
    // with duration 4000 − 1000 = 3000, adds a note-off that carries its id, and opens a new event
    // that keeps the caller's id, 1234.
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

// A buffer of no frames may come without data.
struct AudioCase : NamedCase {
    int32_t openTime;
    int32_t openFrames;
    int32_t nextTime;
    int32_t nextFrames;
    int32_t duration;
    int32_t length;
};

class RecordedAudio : public Recording, public testing::WithParamInterface<AudioCase> {};

TEST_P(RecordedAudio, TheOpenEventsDurationFollowsThePosition)
{
    const AudioCase& c = GetParam();
    track->Kind = tkAudio;
    const auto frames = Frames(std::max(c.openFrames, c.nextFrames), 5);
    // A zero-frame buffer is passed with null data.
    auto data = [&](int32_t count) { return count == 0 ? nullptr : frames.data(); };
    track->RecordAudio(c.openTime, ekAudio, 9, data(c.openFrames), c.openFrames, 128);
    track->RecordAudio(c.nextTime, ekAudio, 9, data(c.nextFrames), c.nextFrames, 128);
    ASSERT_EQ(track->EventCount(), 1);
    ASSERT_NE(Event(0).Wave, nullptr);
    EXPECT_EQ(Event(0).Time, c.openTime);
    EXPECT_EQ(Event(0).Duration, c.duration);
    ASSERT_EQ(Event(0).Wave->Length, c.length);
    // Reads two samples for each frame of the stored length.
    const std::vector<int16_t> samples(Event(0).Wave->Data, Event(0).Wave->Data + 2 * c.length);
    std::vector<int16_t> recorded;
    for (const TStereoFrame& frame : Frames(c.length, 5))
        recorded.insert(recorded.end(), {frame.Left, frame.Right});
    EXPECT_THAT(samples, testing::ElementsAreArray(recorded)) << "every frame as it was recorded";
}

// Durations wrap: INT32_MIN + 5 − (INT32_MAX − 4) = 10. When the wrapped difference is negative it
// is kept as it is, which gives INT32_MIN + 1000 for HalfTheClockApart. Length counts only the
// frames that were actually supplied.
const AudioCase kAudioCases[] = {
    {{"TenMsLater"}, 1000, 80, 1010, 80, 10, 160},
    {{"AcrossTheClockWrap"}, INT32_MAX - 4, 80, INT32_MIN + 5, 80, 10, 160},
    {{"HalfTheClockApart"}, INT32_MIN, 80, 1000, 80, INT32_MIN + 1000, 160},
    {{"OpenedWithoutData"}, 1000, 0, 1010, 80, 10, 80},
    {{"NothingAppended"}, 1000, 80, 1010, 0, 10, 80},
    {{"OneFrameOpened"}, 1000, 1, 1010, 0, 10, 1},
    {{"OneFrameAppended"}, 1000, 80, 1010, 1, 10, 81},
};

INSTANTIATE_TEST_SUITE_P(Buffers, RecordedAudio, testing::ValuesIn(kAudioCases), CaseName());

TEST_F(Recording, ANonAudioEventOnAnEmptyAudioTrackIsDropped)
{
    track->Kind = tkAudio;
    // An audio track with no open audio event ignores a note-off.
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
    // A note-on is not a control kind, so nothing is added.
    track->AddControlEvent(700, ekNoteOn, 3, 60);
    EXPECT_EQ(track->EventCount(), 0);
}

} // namespace
