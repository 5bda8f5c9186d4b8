/*
 * Checks how TTracks steps the whole song: song sections (Mode 0) play from the song position,
 * while queued sections start when a queue takes them. Around this the tests cover song end and
 * its single state report, play, pause, stop and record clocks, tempo scaling, seeking, looping
 * and NextId, chord waiting, mute and solo by mode, song length and the metronome. At tempo 100
 * each Step moves the position by 10, as the expected positions show. OnStateChange reports are
 * captured as StateReport values.
 */
#include "sequencer_fixture.h"
#include "tests/support/case_name.h"

#include <cstdint>
#include <vector>

namespace {

class TracksSequencerTest : public SequencerTest {
protected:
    struct StateReport {
        TMusicObject* sender;
        int32_t state;
    };
    std::vector<StateReport> reports_;

    // Freeing the engine clears the tracks, which reports the state once more.
    ~TracksSequencerTest() override { music_->OnStateChange = nullptr; }

    // Records every state change with its sender, from this call until the fixture is destroyed.
    void WatchStates()
    {
        music_->OnStateChange = [this](TMusicObject* sender, int32_t state) { reports_.push_back({sender, state}); };
    }

    // A track of control events only: it is done once its last event is
    // handled, since no voice keeps it going. Its instrument does not follow
    // chords, so it plays in a queue without a chord.
    TTrack& AddControlTrack(int32_t id, int32_t lastTime)
    {
        // The fixed-pitch instrument lets the track play without a chord. The two transposes at 0
        // and lastTime make lastTime the point where the track is done.
        TTrack& track = AddTrack(id);
        track.InstrumentIndex = AddFixedPitchInstrument();
        track.AddEvent(ekTranspose, 0, 1, 0, 0, 0);
        track.AddEvent(ekTranspose, 0, 2, 0, lastTime, 0);
        return track;
    }
};

// The track has no section record, so it adds 500 to the song length and never sounds. After 49
// steps (490) nothing has stopped the song yet. Step 50 reaches 500 and ends it.
TEST_F(TracksSequencerTest, TracksWithoutSectionRecordsHaveALengthButPlayNothing)
{
    TTrack& track = AddTrack(1);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track.AddEvent(ekNoteOff, 1, 60, 0, 500, 0);
    EXPECT_EQ(tracks_.SongLength(-1), 500);
    Play();
    Step(49);
    EXPECT_EQ(track.Synth.VoiceCount, 0);
    EXPECT_EQ(music_->State, tsPlaying);
    Step();
    EXPECT_EQ(music_->State, tsStopped);
    EXPECT_EQ(tracks_.Position, 500);
}

// The first step dispatches only event 1. Event 2, due at 20, sounds after the second step. Track
// 0 has no record and stays silent.
TEST_F(TracksSequencerTest, ASongSectionPlaysItsTracksFromTheStart)
{
    TTrack& track = AddTrack(1);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track.AddEvent(ekNoteOn, 2, 62, 100, 20, 0);
    track.AddEvent(ekNoteOff, 1, 60, 0, 500, 0);
    AddSection(1, 0);
    Play();
    Step();
    EXPECT_TRUE(Sounds(track, 1));
    EXPECT_FALSE(Sounds(track, 2));
    Step();
    EXPECT_TRUE(Sounds(track, 2));
    EXPECT_EQ(tracks_.Items(0)->Synth.VoiceCount, 0) << "the default track has no record";
}

// With nothing to play, the first step stops the song at 0 and reports tsStopped once, with
// tracks_ as the sender.
TEST_F(TracksSequencerTest, ASongWithoutEventsEndsOnTheFirstStep)
{
    AddTrack(1);
    AddSection(1, 0);
    WatchStates();
    Play();
    Step();
    EXPECT_EQ(music_->State, tsStopped);
    EXPECT_EQ(tracks_.Position, 0);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].sender, &tracks_);
    EXPECT_EQ(reports_[0].state, tsStopped);
}

TEST_F(TracksSequencerTest, RecordingNeverEndsTheSong)
{
    music_->State = tsRecording;
    Step(3);
    EXPECT_EQ(music_->State, tsRecording);
    EXPECT_EQ(tracks_.Position, 30);
    EXPECT_EQ(tracks_.LiveClock, 30);
}

// At tempo 300 each step is 30, so six steps reach 180 and the seventh reaches 210, past the last
// event at 200. The stop sets the position back to 200, releases the voices of the tracks and the
// master synth, clears the queues and reports once. A further step neither moves the position nor
// reports again.
TEST_F(TracksSequencerTest, TheSongEndReleasesVoicesAndRestsOnTheLength)
{
    TTrack& track = AddTrack(1);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track.AddEvent(ekTranspose, 0, 0, 0, 200, 0);
    AddSection(1, 0);
    TSection& queued = AddSection(9, 2, true);
    tracks_.QueueSection(7, &queued);
    tracks_.NextSection(7, 0);
    music_->MasterSynth.SimpleNoteOn(3, 0, 5, 100, 0, 0, 1);
    music_->Tempo = 300;
    WatchStates();
    Play();
    Step(6);
    ASSERT_EQ(music_->State, tsPlaying);
    ASSERT_TRUE(Sounds(track, 1));
    EXPECT_FALSE(track.Synth.Voices[0].Released);
    Step();
    EXPECT_EQ(music_->State, tsStopped);
    EXPECT_EQ(tracks_.Position, 200) << "not the 210 reached";
    ASSERT_EQ(track.Synth.VoiceCount, 1) << "released voices decay, they are not cut";
    EXPECT_TRUE(track.Synth.Voices[0].Released);
    ASSERT_EQ(music_->MasterSynth.VoiceCount, 1);
    EXPECT_TRUE(music_->MasterSynth.Voices[0].Released);
    EXPECT_EQ(tracks_.Queues[7].CurrentSection, nullptr) << "the queues are cleared";
    EXPECT_EQ(tracks_.Queues[7].LastLooping, nullptr);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].state, tsStopped);
    Step();
    EXPECT_EQ(tracks_.Position, 200);
    EXPECT_EQ(reports_.size(), 1u);
}

// Track index 1 is the control track with id 5. first starts in step 1 at 10 and is done at 110,
// when second, waiting behind it, becomes current. The song length is 0, yet the song keeps
// playing while a section waits. At step 12 nothing waits and the song stops.
TEST_F(TracksSequencerTest, WaitingSectionsHoldTheEndButACurrentOneDoesNot)
{
    AddControlTrack(5, 100);
    TSection& first = AddSection(5, 1);
    TSection& second = AddSection(6, 2, true);
    AddTrack(6);
    tracks_.QueueSection(0, &first);
    tracks_.QueueSection(0, &second);
    EXPECT_EQ(tracks_.SongLength(-1), 0) << "queued sections do not count";
    Play();
    Step(10);
    EXPECT_EQ(music_->State, tsPlaying);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &first);
    EXPECT_EQ(tracks_.Queues[0].Count, 1);
    EXPECT_EQ(tracks_.Items(1)->StartTime, 10) << "started in the first step";
    Step();
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &second) << "the first one is done at 100 into it";
    EXPECT_EQ(music_->State, tsPlaying) << "the count was taken before the queue moved";
    Step();
    EXPECT_EQ(music_->State, tsStopped);
}

// While stopped, only LivePosition and LastClock move. DoEvent on track 0 queues section 7 and
// sets chord 1 on queue 0. The next step starts the section at 60, and its event at 30 sounds at
// 90. The song section's track stays silent, and no state is reported.
TEST_F(TracksSequencerTest, WhileStoppedQueuesPlayFromTheLivePosition)
{
    TTrack& queued = AddTrack(7);
    queued.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    queued.AddEvent(ekNoteOn, 2, 64, 100, 30, 0);
    queued.AddEvent(ekNoteOff, 1, 60, 0, 1000, 0);
    AddSection(7, 2);
    TTrack& song = AddTrack(8);
    song.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    AddSection(8, 0);
    WatchStates();
    Step(5);
    EXPECT_EQ(tracks_.LivePosition, 50);
    EXPECT_EQ(tracks_.LastClock, 50);
    EXPECT_EQ(tracks_.Position, 0);
    tracks_.Items(0)->DoEvent(ekSection, 0, 7, 0, 0, 0);
    tracks_.Items(0)->DoEvent(ekChord, 0, 1, 0, 0, 0);
    Step();
    EXPECT_EQ(queued.StartTime, 60);
    EXPECT_TRUE(Sounds(queued, 1));
    Step(3);
    EXPECT_TRUE(Sounds(queued, 2));
    EXPECT_EQ(song.Synth.VoiceCount, 0) << "song sections stay silent";
    Step(200);
    EXPECT_EQ(music_->State, tsStopped);
    EXPECT_TRUE(reports_.empty()) << "nothing ends while stopped";
}

// Paused steps hold Position at 30 while LastClock runs on to 80, so resuming adds only one step
// (40). When stopped, the live position gains the whole paused span in one step: 10 + 4 paused
// steps + 1 = 60.
TEST_F(TracksSequencerTest, PausingHoldsThePositionAndTheLivePositionCatchesUp)
{
    SetSongLength(100000);
    Play();
    Step(3);
    EXPECT_EQ(tracks_.Position, 30);
    music_->State = tsPaused;
    Step(5);
    EXPECT_EQ(tracks_.Position, 30);
    EXPECT_EQ(tracks_.LastClock, 80);
    EXPECT_EQ(tracks_.LiveClock, 30);
    music_->State = tsRecordPaused;
    Step();
    music_->State = tsPlaying;
    Step();
    EXPECT_EQ(tracks_.Position, 40) << "no jump when playing resumes";
    music_->State = tsStopped;
    Step();
    EXPECT_EQ(tracks_.LivePosition, 10) << "the live clock was held while playing";
    music_->State = tsPaused;
    Step(4);
    music_->State = tsStopped;
    Step();
    EXPECT_EQ(tracks_.LivePosition, 60) << "the whole pause at once";
}

// One case: the tempo, the clock given to Advance, and the Position and LastClock expected after
// it.
struct TempoCase : NamedCase {
    int32_t tempo;
    int64_t clock;
    int32_t position;
    int64_t lastClock;
};

class TempoTest : public SequencerTest, public testing::WithParamInterface<TempoCase> {};

// Recording keeps the song from ending. Position moves by the clock gain times tempo / 100, cut to
// whole units. For example 10 * 33 / 100 = 3, and 2^31 at tempo 50 gives 2^30. A gain of 2^32 + 10
// leaves 10 in the low 32 bits. A clock behind LastClock moves neither value.
TEST_P(TempoTest, SongTimeFollowsTheClockScaledByTheTempo)
{
    const TempoCase& c = GetParam();
    music_->Tempo = c.tempo;
    music_->State = tsRecording;
    music_->Clock = c.clock;
    tracks_.Advance();
    EXPECT_EQ(tracks_.Position, c.position);
    EXPECT_EQ(tracks_.LastClock, c.lastClock);
}

INSTANTIATE_TEST_SUITE_P(
    Tempi, TempoTest,
    testing::Values(TempoCase{{"Normal"}, 100, 10, 10, 10}, TempoCase{{"Double"}, 200, 10, 20, 10},
                    TempoCase{{"Half"}, 50, 10, 5, 10}, TempoCase{{"Truncated"}, 33, 10, 3, 10},
                    TempoCase{{"Backwards"}, -100, 10, -10, 10},
                    // A clock difference beyond 32 bits is multiplied before it is cut.
                    TempoCase{{"LongGapAtHalf"}, 50, int64_t{1} << 31, 1 << 30, int64_t{1} << 31},
                    TempoCase{{"LowBitsOfALongGap"}, 100, (int64_t{1} << 32) + 10, 10, (int64_t{1} << 32) + 10},
                    TempoCase{{"ClockBehindDoesNotMove"}, 100, -20, 0, 0}),
    CaseName());

// Four steps at tempo 200 give 80. Four more at tempo 50 add 5 each, reaching 100.
TEST_F(TracksSequencerTest, AtTempo200EachStepMovesTwentyMilliseconds)
{
    SetSongLength(100000);
    music_->Tempo = 200;
    Play();
    Step(4);
    EXPECT_EQ(tracks_.Position, 80);
    music_->Tempo = 50;
    Step(4);
    EXPECT_EQ(tracks_.Position, 100);
}

struct SeekCase {
    int32_t target;
    int32_t position;
};

// Lets gtest print a SeekCase in its failure messages.
void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << "target " << c.target << ", position " << c.position;
}

class SeekTest : public SequencerTest, public testing::WithParamInterface<SeekCase> {};

// The song ends at 500, since the note at 200 lasts 300. Seek holds its target between 0 and 500.
// The notes track is reset to cursor 0 with no voices, while the chords track's cursor counts its
// events at or before the position. Start time, LivePosition and the queue are left as set up.
TEST_P(SeekTest, ThePositionStaysWithinTheSong)
{
    TTrack& notes = AddTrack(1);
    for (int32_t time : {0, 100, 200})
        notes.AddEvent(ekNoteOn, time, 60, 100, time, 300);
    TTrack& chords = AddTrack(2);
    chords.Kind = tkChord;
    for (int32_t time : {0, 150, 400})
        chords.AddEvent(ekChord, 0, 1, 0, time, 0);
    notes.Cursor = 2;
    notes.StartTime = 70;
    notes.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    tracks_.LivePosition = 33;
    TSection& looping = AddSection(3, 1, true);
    tracks_.QueueSection(4, &looping);

    tracks_.Seek(GetParam().target);
    const int32_t position = GetParam().position;
    EXPECT_EQ(tracks_.Position, position);
    EXPECT_EQ(notes.Cursor, 0);
    EXPECT_EQ(notes.Synth.VoiceCount, 0);
    EXPECT_EQ(chords.Cursor, position <= 0 ? 0 : position <= 150 ? 1 : 2);
    EXPECT_EQ(notes.StartTime, 70);
    EXPECT_EQ(tracks_.LivePosition, 33);
    EXPECT_EQ(tracks_.Queues[4].Count, 1);
}

INSTANTIATE_TEST_SUITE_P(Targets, SeekTest,
                         testing::Values(SeekCase{-5, 0}, SeekCase{0, 0}, SeekCase{120, 120}, SeekCase{400, 400},
                                         SeekCase{500, 500}, SeekCase{501, 500}, SeekCase{INT32_MAX, 500}),
                         [](const testing::TestParamInfo<SeekCase>& info) {
                             // Builds each test name from "To" and the target.
                             return "To" + NumberInName(info.param.target);
                         });

// The control track is done 30 after each start: it starts at 10, restarts at 40, then at 70.
// Queuing the looping section twice adds it only once. next, queued at 70, waits until the loop is
// done at 100, and its note at 0 sounds one step later.
TEST_F(TracksSequencerTest, ALoopingQueuedSectionRepeatsUntilAnotherIsQueued)
{
    SetSongLength(100000);
    TTrack& loop = AddControlTrack(3, 30);
    TSection& looping = AddSection(3, 1, true);
    TTrack& after = AddTrack(4);
    after.InstrumentIndex = loop.InstrumentIndex;
    after.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    after.AddEvent(ekNoteOff, 1, 60, 0, 1000, 0);
    TSection& next = AddSection(4, 1);
    tracks_.QueueSection(0, &looping);
    tracks_.QueueSection(0, &looping);
    Play();
    Step(3);
    EXPECT_EQ(loop.StartTime, 10);
    Step();
    EXPECT_EQ(loop.StartTime, 40) << "done 30 into it: restarted";
    Step(3);
    EXPECT_EQ(loop.StartTime, 70);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &looping);
    tracks_.QueueSection(0, &next);
    Step(2);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &looping) << "the looping one finishes first";
    EXPECT_FALSE(Sounds(after, 1));
    Step();
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &next);
    EXPECT_EQ(after.StartTime, 100);
    Step();
    EXPECT_TRUE(Sounds(after, 1));
}

// The looping section starts at 10 and is done at 30, when fill takes over. Fill is done at 50,
// and its NextId -1 brings the loop back at 50. last then follows the loop at 70 and is done at
// 90, when its NextId 0 stops the queue.
TEST_F(TracksSequencerTest, AFinishedSectionWithNextIdMinusOneReturnsToTheLoop)
{
    TTrack& loop = AddControlTrack(3, 20);
    TSection& looping = AddSection(3, 1, true);
    AddControlTrack(4, 20);
    TSection& fill = AddSection(4, 1);
    fill.NextId = -1;
    TSection& last = AddSection(5, 1);
    AddControlTrack(5, 20);
    last.NextId = 0;
    SetSongLength(100000);
    tracks_.QueueSection(0, &looping);
    tracks_.QueueSection(0, &fill);
    tracks_.SetQueueChord(0, 1);
    Play();
    Step(3);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &fill);
    Step(2);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &looping);
    EXPECT_EQ(loop.StartTime, 50);
    tracks_.QueueSection(0, &last);
    Step(4);
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, nullptr) << "NextId 0 stops the queue";
    EXPECT_EQ(tracks_.Queues[0].ChordMask, 0);
}

// Without a chord, only the fixed-pitch drums play, and the chord-following track keeps its cursor
// at 0. Once chord bit 2 is set with MinPitch 60, its note 60 plays as 62.
TEST_F(TracksSequencerTest, ChordFollowingTracksWaitForAChord)
{
    const int32_t fixedPitch = AddFixedPitchInstrument();
    TTrack& follows = AddTrack(6);
    follows.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    follows.AddEvent(ekNoteOff, 1, 60, 0, 1000, 0);
    TTrack& drums = AddTrack(6);
    drums.InstrumentIndex = fixedPitch;
    drums.AddEvent(ekNoteOn, 2, 36, 100, 0, 0);
    drums.AddEvent(ekNoteOff, 2, 36, 0, 1000, 0);
    TSection& section = AddSection(6, 1);
    tracks_.QueueSection(0, &section);
    SetSongLength(100000);
    Play();
    Step(3);
    EXPECT_TRUE(Sounds(drums, 2));
    EXPECT_EQ(follows.Synth.VoiceCount, 0);
    EXPECT_EQ(follows.Cursor, 0) << "a waiting track is not touched";
    tracks_.SetQueueChord(0, 1 << 2);
    follows.MinPitch = 60;
    Step();
    ASSERT_TRUE(Sounds(follows, 1));
    EXPECT_EQ(follows.Synth.Voices[0].Note, 62);
}

// Track 6 follows chords and queue 0 has no chord, so its section is done in the first step and
// next becomes current in that same step. The note of next sounds one step later.
TEST_F(TracksSequencerTest, ASectionWithOnlyWaitingTracksIsDoneAtOnce)
{
    AddTrack(6).AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    TSection& waiting = AddSection(6, 1);
    TTrack& after = AddTrack(7);
    after.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    after.InstrumentIndex = AddFixedPitchInstrument();
    TSection& next = AddSection(7, 1);
    tracks_.QueueSection(0, &waiting);
    tracks_.QueueSection(0, &next);
    SetSongLength(100000);
    Play();
    Step();
    EXPECT_EQ(tracks_.Queues[0].CurrentSection, &next) << "handed on in the same step";
    EXPECT_FALSE(Sounds(after, 1));
    Step();
    EXPECT_TRUE(Sounds(after, 1));
}

// One case: the section mode, mute and solo on the track under test, solo on another track, and
// whether the track should sound.
struct MuteCase : NamedCase {
    uint8_t mode;
    bool muteIt;
    bool soloOther;
    bool soloIt;
    bool plays;
};

class MuteSoloTest : public SequencerTest, public testing::WithParamInterface<MuteCase> {};

// Voice 9 is started before Play, so the second check shows whether a silenced track's old voices
// are dropped. Mode 0 is a song section and is not queued. Mode 1 ignores mute and solo, while
// modes 0 and 2 obey them. A soloed track plays even when muted.
TEST_P(MuteSoloTest, MuteAndSoloApplyByMode)
{
    const MuteCase& c = GetParam();
    TTrack& track = AddTrack(2);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track.AddEvent(ekNoteOff, 1, 60, 0, 1000, 0);
    track.Mute = c.muteIt;
    track.Solo = c.soloIt;
    AddTrack(3).Solo = c.soloOther;
    TSection& section = AddSection(2, c.mode);
    if (c.mode != 0)
        tracks_.QueueSection(0, &section);
    tracks_.SetQueueChord(0, 1);
    track.Synth.SimpleNoteOn(9, 0, 5, 100, 0, 0, 1);
    Play();
    Step();
    EXPECT_EQ(Sounds(track, 1), c.plays);
    EXPECT_EQ(Sounds(track, 9), c.plays) << "a silenced track's voices are dropped";
}

INSTANTIATE_TEST_SUITE_P(Modes, MuteSoloTest,
                         testing::Values(MuteCase{{"SongPlays"}, 0, false, false, false, true},
                                         MuteCase{{"SongMuted"}, 0, true, false, false, false},
                                         MuteCase{{"SongOtherSoloed"}, 0, false, true, false, false},
                                         MuteCase{{"SongSoloedAndMuted"}, 0, true, true, true, true},
                                         MuteCase{{"QueuedMode1MutedPlays"}, 1, true, false, false, true},
                                         MuteCase{{"QueuedMode1OtherSoloedPlays"}, 1, false, true, false, true},
                                         MuteCase{{"QueuedMode2Muted"}, 2, true, false, false, false},
                                         MuteCase{{"QueuedMode2OtherSoloed"}, 2, false, true, false, false},
                                         MuteCase{{"QueuedMode2Soloed"}, 2, false, false, true, true}),
                         CaseName());

// Unmuted at 50: note 1 ended at 20 and is skipped, note 2 runs to 110 and plays, and note 3 has
// zero duration and plays late.
TEST_F(TracksSequencerTest, AnUnmutedTrackCatchesUpSkippingNotesAlreadyOver)
{
    TTrack& track = AddTrack(2);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 20);
    track.AddEvent(ekNoteOn, 2, 62, 100, 10, 100);
    track.AddEvent(ekNoteOn, 3, 64, 100, 20, 0);
    track.AddEvent(ekNoteOff, 2, 62, 0, 1000, 0);
    track.Mute = 1;
    AddSection(2, 0);
    Play();
    Step(4);
    EXPECT_EQ(track.Synth.VoiceCount, 0);
    track.Mute = 0;
    Step();
    EXPECT_FALSE(Sounds(track, 1)) << "ended at 20";
    EXPECT_TRUE(Sounds(track, 2));
    EXPECT_TRUE(Sounds(track, 3));
}

// Muted tracks give the looping song section nothing to keep it going, so it restarts each step
// and its start time is 50 after five steps. Once unmuted, the track plays from that start.
TEST_F(TracksSequencerTest, ALoopingSectionOfSilencedTracksRestartsEveryStep)
{
    TTrack& track = AddTrack(2);
    track.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    track.AddEvent(ekNoteOff, 1, 60, 0, 1000, 0);
    track.Mute = 1;
    AddSection(2, 0, true);
    SetSongLength(100000);
    Play();
    Step(5);
    EXPECT_EQ(track.StartTime, 50);
    track.Mute = 0;
    Step();
    EXPECT_TRUE(Sounds(track, 1)) << "it starts from its beginning";
    EXPECT_EQ(track.StartTime, 50);
}

// The first record for id 1 has Mode 2, so track 1 is left out. Track 2 (Mode 0) ends at 350.
// Track 3 (Mode 1) ends at 950 and counts only when group 3 is asked for. Track 4 ends at -90,
// which counts as 0.
TEST_F(TracksSequencerTest, SongLengthCountsSongTracksAndAskedGroups)
{
    AddTrack(1).AddEvent(ekNoteOn, 1, 60, 100, 100, 50);
    AddTrack(2).AddEvent(ekNoteOn, 1, 60, 100, 300, 50);
    AddTrack(3).AddEvent(ekNoteOn, 1, 60, 100, 900, 50);
    AddTrack(4).AddEvent(ekNoteOn, 1, 60, 100, -100, 10);
    AddSection(2, 0);
    AddSection(3, 1);
    tracks_.SetSection(1, -1, "first");
    tracks_.FindSection(1)->Mode = 2;
    tracks_.Sections[tracks_.SectionCount++].Id = 1; // a later Mode 0 record with the same id
    EXPECT_EQ(tracks_.SongLength(-1), 350) << "the first record of an id decides";
    EXPECT_EQ(tracks_.SongLength(3), 950);
    EXPECT_EQ(tracks_.SongLength(4), 0) << "lengths below 0 count as 0";
    EXPECT_EQ(tracks_.SongLength(77), 0);
    EXPECT_EQ(tracks_.SongLength(-1), 350) << "asking again gives the same";
}

// Clicks come when the bar or beat number changes, not on the first bar. Position 1000 starts bar
// 1 and plays note 60 already released. At 2000 the bar and beat change together and note 48 plays
// too. Going back to 1999 changes both again.
TEST_F(TracksSequencerTest, TheMetronomeClicksOnEveryNewBarAndBeat)
{
    music_->MetronomeBar = 1;
    tracks_.Metronome(0);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 0) << "a fresh engine is on bar 0";
    tracks_.Metronome(999);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 0);
    tracks_.Metronome(1000);
    ASSERT_EQ(music_->MasterSynth.VoiceCount, 1);
    EXPECT_EQ(music_->MasterSynth.Voices[0].Note, 60);
    EXPECT_TRUE(music_->MasterSynth.Voices[0].Released);
    EXPECT_EQ(tracks_.LastBar, 1);
    music_->MasterSynth.Reset();
    music_->MetronomeBeat = 1;
    tracks_.Metronome(2000);
    ASSERT_EQ(music_->MasterSynth.VoiceCount, 2) << "bar and beat together";
    EXPECT_EQ(music_->MasterSynth.Voices[0].Note, 60);
    EXPECT_EQ(music_->MasterSynth.Voices[1].Note, 48);
    music_->MasterSynth.Reset();
    tracks_.Metronome(1999);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 2) << "backwards clicks too";
}

// After 100 steps (1000) LastBar and LastBeat are already current, so turning the metronome on
// clicks only at 2000, in step 200.
TEST_F(TracksSequencerTest, AMetronomeTurnedOnLaterDoesNotClickForAPassedBar)
{
    SetSongLength(100000);
    Play();
    Step(100);
    EXPECT_EQ(tracks_.LastBar, 1);
    EXPECT_EQ(tracks_.LastBeat, 4);
    music_->MetronomeBar = 1;
    Step(99);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 0);
    Step();
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 1) << "bar 2";
}

// When stopped, beats follow the live position: 240 makes no click, and 250 plays the beat note
// 48.
TEST_F(TracksSequencerTest, TheMetronomeRunsOnTheLivePositionWhileStopped)
{
    music_->MetronomeBeat = 1;
    Step(24);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 0);
    Step();
    ASSERT_EQ(music_->MasterSynth.VoiceCount, 1);
    EXPECT_EQ(music_->MasterSynth.Voices[0].Note, 48);
    EXPECT_EQ(tracks_.LastBeat, 1);
}

// 1030 empty tracks come first, and the song track and queued track added after them must still
// play in the second step.
TEST_F(TracksSequencerTest, ASongWithMoreTracksThanTheMixerPlaysStillSequences)
{
    for (int32_t i = 0; i < 1030; ++i)
        AddTrack(3);
    TTrack& last = AddTrack(5);
    last.AddEvent(ekNoteOn, 1, 60, 100, 0, 0);
    last.AddEvent(ekNoteOff, 1, 60, 0, 500, 0);
    AddSection(5, 0);
    TTrack& queued = AddTrack(6);
    queued.InstrumentIndex = AddFixedPitchInstrument();
    queued.AddEvent(ekNoteOn, 2, 60, 100, 0, 0);
    queued.AddEvent(ekNoteOff, 2, 60, 0, 500, 0);
    tracks_.QueueSection(0, &AddSection(6, 1));
    Play();
    Step(2);
    EXPECT_TRUE(Sounds(last, 1));
    EXPECT_TRUE(Sounds(queued, 2));
    EXPECT_EQ(queued.StartTime, 10);
}

// Stopping after 2000 switches the metronome to LivePosition 10, which is bar 0, so LastBar
// changes and clicks. Playing again returns to bar 2 of the song and clicks once more.
TEST_F(TracksSequencerTest, BothPositionsShareTheMetronomeBar)
{
    SetSongLength(100000);
    Play();
    Step(200);
    EXPECT_EQ(tracks_.LastBar, 2);
    music_->MetronomeBar = 1;
    music_->State = tsStopped;
    Step();
    EXPECT_EQ(tracks_.LivePosition, 10);
    EXPECT_EQ(tracks_.LastBar, 0);
    ASSERT_EQ(music_->MasterSynth.VoiceCount, 1) << "bar 0 of the live position differs from bar 2";
    Play();
    Step();
    EXPECT_EQ(tracks_.LastBar, 2);
    EXPECT_EQ(music_->MasterSynth.VoiceCount, 2) << "and back to bar 2 of the song";
}

} // namespace
