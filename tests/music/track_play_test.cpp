/*
 * Checks how one track plays its own events through PlayUntil: when a note-on is due or already
 * over, how the last fetched event is held, how Rewind offsets event times, how a fixed-length
 * section ends the track, and how pitches move to a chord mask. The fixture adds a track with id 1
 * and plays it against a value-initialised section. Each test then reads the track's synth voices,
 * its Current event or its stored events.
 */
#include "sequencer_fixture.h"
#include "tests/support/case_name.h"

#include <vector>

namespace {

class TrackPlayTest : public SequencerTest {
protected:
    // Added once per test through the sequencer fixture. Tests that need more tracks add them the
    // same way.
    TTrack& track_ = AddTrack(1);
    const TSection free_{}; // not fixed-length

    // Plays track_ up to the given time against free_. A chordMask of 0 leaves pitches unmoved
    // (see the NoMaskNoMove case). The result is true while the track still has something to play
    // or sound.
    bool PlayUntil(int32_t time, int32_t chordMask = 0) { return track_.PlayUntil(time, &free_, chordMask); }

    // Gives the note of the voice started with this event id, or -1 when FindVoice reports no such
    // voice.
    int32_t NoteOf(int32_t id) const
    {
        const int32_t index = track_.Synth.FindVoice(id);
        return index == -1 ? -1 : track_.Synth.Voices[index].Note;
    }
};

// One case: the note-on's time and duration, the position played to, and whether voice 5 should
// then sound.
struct DueNoteCase : NamedCase {
    int32_t time;
    int32_t duration;
    int32_t position;
    bool dispatched;
};

class DueNoteTest : public TrackPlayTest, public testing::WithParamInterface<DueNoteCase> {};

TEST_P(DueNoteTest, ANoteOnIsDispatchedUnlessItIsOver)
{
    const DueNoteCase& c = GetParam();
    track_.AddEvent(ekNoteOn, 5, 60, 100, c.time, c.duration);
    // The note-off lies far beyond every position tried, so it is never due and only the note-on
    // can start voice 5.
    track_.AddEvent(ekNoteOff, 6, 60, 0, 10000, -1);
    PlayUntil(c.position);
    EXPECT_EQ(Sounds(track_, 5), c.dispatched);
}

// The window is inclusive at both ends. With time 100 and duration 50, positions 100 and 150 play
// the note, while 99 and 151 do not. A negative duration never plays, and a zero duration still
// plays at 5000. In the last case 100 plus INT32_MAX does not fit in 32 bits, yet the note still
// counts as not over at 5000.
INSTANTIATE_TEST_SUITE_P(Notes, DueNoteTest,
                         testing::Values(DueNoteCase{{"NoDurationIsNeverPlayed"}, 0, -1, 0, false},
                                         DueNoteCase{{"NegativeDurationIsNeverPlayed"}, 0, -7, 0, false},
                                         DueNoteCase{{"ZeroDurationIsPlayedLate"}, 0, 0, 5000, true},
                                         DueNoteCase{{"EndingNowIsPlayed"}, 100, 50, 150, true},
                                         DueNoteCase{{"EndedIsSkipped"}, 100, 50, 151, false},
                                         DueNoteCase{{"NotYetDueWaits"}, 100, 50, 99, false},
                                         DueNoteCase{{"DueNowIsPlayed"}, 100, 50, 100, true},
                                         DueNoteCase{{"LongEndDoesNotWrap"}, 100, INT32_MAX, 5000, true}),
                         CaseName());

// Both events are due at 0, but the first call dispatches only event 1. Event 2, the last in the
// list, is held until the call at 10, and both calls report work left.
TEST_F(TrackPlayTest, TheLastEventOfTheListWaitsForTheNextCall)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 500);
    track_.AddEvent(ekNoteOn, 2, 62, 100, 0, 500);
    EXPECT_TRUE(PlayUntil(0));
    EXPECT_TRUE(Sounds(track_, 1));
    EXPECT_FALSE(Sounds(track_, 2));
    EXPECT_TRUE(PlayUntil(10));
    EXPECT_TRUE(Sounds(track_, 2));
    EXPECT_EQ(track_.Synth.VoiceCount, 2);
}

TEST_F(TrackPlayTest, ASingleEventIsDispatchedInTheCallThatFetchesIt)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 500);
    EXPECT_TRUE(PlayUntil(0));
    EXPECT_TRUE(Sounds(track_, 1));
}

// Event 2 runs from 50 to 150. At 60 the list is used up: Current becomes an ekNone marker that
// still carries id 2. The track then keeps playing only because voice 2 exists, so removing that
// voice by hand makes PlayUntil false.
TEST_F(TrackPlayTest, ATrackPlaysOnWhileTheVoiceOfItsLastEventSounds)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 100);
    track_.AddEvent(ekNoteOn, 2, 60, 100, 50, 100);
    EXPECT_TRUE(PlayUntil(0)) << "events are left";
    EXPECT_TRUE(PlayUntil(60)) << "the last note sounds";
    EXPECT_EQ(track_.Current.Kind, ekNone);
    EXPECT_EQ(track_.Current.Id, 2);
    track_.Synth.RemoveVoice(2);
    EXPECT_FALSE(PlayUntil(70)) << "nothing left to play";
    EXPECT_FALSE(PlayUntil(80));
    EXPECT_EQ(track_.Synth.VoiceCount, 1) << "the end marker dispatches nothing";
}

TEST_F(TrackPlayTest, AnEmptyTrackHasNothingToPlay)
{
    EXPECT_FALSE(PlayUntil(0));
    EXPECT_FALSE(PlayUntil(1000));
}

// Rewind(1000) moves the start, so the event at 100 falls due at 1100 and not at 1099.
TEST_F(TrackPlayTest, EventTimesCountFromTheStartTime)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 100, 50);
    track_.AddEvent(ekNoteOff, 1, 60, 0, 150, -1);
    track_.Rewind(1000);
    PlayUntil(1099);
    EXPECT_FALSE(Sounds(track_, 1));
    PlayUntil(1100);
    EXPECT_TRUE(Sounds(track_, 1));
}

// Length 300 counts from the Rewind start of 50. At 349 only 299 have passed, so the track plays
// on with its voice held. At 350 the full 300 have passed, PlayUntil turns false and the voice is
// released.
TEST_F(TrackPlayTest, AFixedLengthSectionEndsItsTracksAtItsLength)
{
    TSection fixed{};
    fixed.FixedLength = 1;
    fixed.Length = 300;
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track_.Rewind(50);
    EXPECT_TRUE(track_.PlayUntil(349, &fixed, 0)) << "less than the length has passed";
    ASSERT_TRUE(Sounds(track_, 1));
    EXPECT_FALSE(track_.Synth.Voices[0].Released);
    EXPECT_FALSE(track_.PlayUntil(350, &fixed, 0));
    EXPECT_TRUE(track_.Synth.Voices[0].Released);
}

// With no events at all, the fixed length alone keeps the track playing at 500 of 1000.
TEST_F(TrackPlayTest, AFixedLengthSectionPlaysOnPastItsEvents)
{
    TSection fixed{};
    fixed.FixedLength = 1;
    fixed.Length = 1000;
    EXPECT_TRUE(track_.PlayUntil(500, &fixed, 0)) << "an empty track plays until the length";
}

// Both notes are played, then the voices are cleared and SeekTo(500), past the last event, returns
// false. The call at 30 still does not sound voice 2, the call at 40 does, and event 1 is never
// dispatched again.
TEST_F(TrackPlayTest, SeekingBeyondTheEndHandlesTheLastEventAgain)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track_.AddEvent(ekNoteOn, 2, 62, 100, 10, 0);
    PlayUntil(10);
    PlayUntil(20);
    ASSERT_TRUE(Sounds(track_, 2));
    track_.Synth.Reset();
    EXPECT_FALSE(track_.SeekTo(500));
    PlayUntil(30);
    EXPECT_FALSE(Sounds(track_, 2)) << "the old current event comes first";
    PlayUntil(40);
    EXPECT_TRUE(Sounds(track_, 2));
    EXPECT_FALSE(Sounds(track_, 1));
}

// One case: the track's MinPitch, the chord mask, the stored pitch, and the note expected to
// sound.
struct ChordCase : NamedCase {
    int32_t minPitch;
    int32_t mask;
    int32_t pitch;
    int32_t played;
};

class ChordFollowingTest : public TrackPlayTest, public testing::WithParamInterface<ChordCase> {};

TEST_P(ChordFollowingTest, NotesMoveToTheChordRoot)
{
    const ChordCase& c = GetParam();
    track_.AddEvent(ekNoteOn, 1, c.pitch, 100, 0, 100);
    track_.MinPitch = c.minPitch;
    PlayUntil(0, c.mask);
    EXPECT_EQ(NoteOf(1), c.played);
    EXPECT_EQ(track_.Events[0]->Pitch, c.pitch) << "the stored event keeps its pitch";
}

// A mask with bits 4, 7 and 11 set.
constexpr int32_t Bits4711 = (1 << 4) | (1 << 7) | (1 << 11);

// Worked cases with MinPitch 60 and mask Bits4711: 60 plays as 64, 67 as 71, and 66 as 70. With
// MinPitch 64 and mask bit 0, 64 moves down to 60. Bit 12 lies outside the low twelve bits and
// moves nothing. 126 with bit 11 would go past 127, so it is held at 127.
INSTANTIATE_TEST_SUITE_P(Chords, ChordFollowingTest,
                         testing::Values(ChordCase{{"WhiteKeyUpTwoWhiteKeys"}, 60, Bits4711, 60, 64},
                                         ChordCase{{"GUpToB"}, 60, Bits4711, 67, 71},
                                         ChordCase{{"BlackKeyUpFourSemitones"}, 60, Bits4711, 66, 70},
                                         ChordCase{{"DownFromE"}, 64, 1, 64, 60},
                                         ChordCase{{"BlackRootMovesPlainly"}, 60, 1 << 1, 60, 61},
                                         ChordCase{{"OnlyLowTwelveBitsCount"}, 60, 1 << 12, 60, 60},
                                         ChordCase{{"NoMaskNoMove"}, 60, 0, 62, 62},
                                         ChordCase{{"ClampedToTop"}, 60, 1 << 11, 126, 127}),
                         CaseName());

// Transpose events move like notes: with mask bit 2 and MinPitch 60, a value of 5 becomes an
// offset of 7, and 200 is held at 127. The audio event keeps pitch 60, and a track on a
// fixed-pitch instrument keeps note 60 under the same mask that moves notes elsewhere.
TEST_F(TrackPlayTest, ChordFollowingMovesControlValuesAndLeavesAudioAndFixedPitch)
{
    track_.MinPitch = 60;
    track_.AddEvent(ekTranspose, 0, 5, 0, 0, 0);
    track_.AddEvent(ekTranspose, 0, 200, 0, 1, 0);
    PlayUntil(0, 1 << 2);
    EXPECT_EQ(track_.TransposeOffset, 7) << "F up one white key is G";
    PlayUntil(1, 1 << 2);
    EXPECT_EQ(track_.TransposeOffset, 127) << "clamped like a note";

    TTrack& audio = AddTrack(3);
    audio.MinPitch = 60;
    audio.AddEvent(ekAudio, 1, 60, 100, 0, 0);
    audio.PlayUntil(0, &free_, 1 << 4);
    EXPECT_EQ(audio.Current.Pitch, 60) << "audio is never moved";

    TTrack& fixed = AddTrack(2);
    fixed.InstrumentIndex = AddFixedPitchInstrument();
    fixed.MinPitch = 60;
    fixed.AddEvent(ekNoteOn, 1, 60, 100, 0, 100);
    fixed.PlayUntil(0, &free_, Bits4711);
    ASSERT_TRUE(Sounds(fixed, 1));
    EXPECT_EQ(fixed.Synth.Voices[fixed.Synth.FindVoice(1)].Note, 60);
}

} // namespace
