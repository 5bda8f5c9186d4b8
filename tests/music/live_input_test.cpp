/*
 * Drives live key and pedal events through the tracks of an engine opened without devices, and
 * checks which tracks they reach. Armed notes tracks take keys inside their key range, armed chord
 * tracks turn held keys into chords, and audio tracks get no live notes. While the state is
 * tsRecording, events are stored on the tracks at the sequencer position. Otherwise notes only
 * sound on the track's synth, and chords go straight to queue 0.
 */
#include "app/random.h"
#include "music/music.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Tracks 0..3 of a fresh engine, all notes tracks over the whole key range
// and not armed; each test arms what it needs.
class LiveInput : public testing::Test {
protected:
    void SetUp() override
    {
        // The seed is fixed so that each run starts from the same random state.
        RandSeed(5);
        music = std::make_unique<TMusic>(nullptr, false);
        // A fresh engine already has track 0, so three more give tracks 0 to 3.
        for (int i = 1; i < 4; ++i)
            music->Tracks->AddItem(-1);
    }

    TTrack& Track(int32_t index) { return *music->Tracks->Items(index); }
    TTracks& Tracks() { return *music->Tracks; }
    // Velocity defaults to 100. The tests send pitch -1 for pedals, and those pass the key range
    // check.
    void Live(int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity = 100)
    {
        Tracks().LiveEvent(kind, id, pitch, octave, velocity);
    }

    std::unique_ptr<TMusic> music;
};

TEST_F(LiveInput, KeyRangeBoundsBelongToTheRange)
{
    TTrack& track = Track(0);
    track.Armed = 1;
    track.Kind = tkSilent; // nothing sounds, so only recording shows what arrived
    // The key is 12 x octave + pitch, so 48 to 60 runs from pitch 0 at octave 4 to pitch 0 at
    // octave 5, both included. Key 61 (1, 5) and key 47 (11, 3) fall outside.
    track.LowKey = 48;
    track.HighKey = 60;
    music->State = tsRecording;
    // Pitch -1 is routed at any octave. INT32_MAX octaves wrap 12 x 2147483647 to -12, which gives
    // key -8. INT32_MIN octaves wrap to 0, which gives key 0. Both miss the range.
    const struct {
        int32_t pitch;
        int32_t octave;
        bool routed;
    } cases[] = {{0, 4, true},
                 {0, 5, true},
                 {1, 5, false},
                 {11, 3, false},
                 {-1, 0, true},
                 {-1, 9, true},
                 {4, INT32_MAX, false},
                 {0, INT32_MIN, false},
                 // The key is taken in 32 bits, wrapping: 12 x 357913941 is -4.
                 {56, 357913941, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " octave " << c.octave);
        // Cleared each round so that the count shows only this case's event.
        track.ClearEvents();
        Live(ekPedalDown, 1, c.pitch, c.octave);
        EXPECT_EQ(track.EventCount(), c.routed ? 1 : 0);
    }
}

TEST_F(LiveInput, NoteTracksGetTheirOwnIdsAndPedalsPitch32)
{
    Track(0).Armed = 1;
    Track(2).Armed = 1;
    Track(3).Armed = 1;
    Track(3).Kind = tkAudio;
    music->State = tsRecording;
    // Recorded events take this position as their Time.
    Tracks().Position = 1500;
    // Pitch 4 at octave 5 is key 64. The ids are 60 + index x 256 + 1, which is 61 on track 0 and
    // 573 on track 2.
    Live(ekNoteOn, 60, 4, 5);
    // The pedal is stored with pitch 32, not the -1 that was sent.
    Live(ekPedalDown, 9, -1, 0);
    for (int32_t index : {0, 2}) {
        SCOPED_TRACE(index);
        TTrack& track = Track(index);
        ASSERT_EQ(track.EventCount(), 2);
        EXPECT_EQ(track.Events[0]->Id, 60 + index * 256 + 1);
        EXPECT_EQ(track.Events[0]->Time, 1500);
        EXPECT_EQ(track.Events[0]->Pitch, 64);
        EXPECT_EQ(track.Events[1]->Kind, ekPedalDown);
        EXPECT_EQ(track.Events[1]->Pitch, 32);
    }
    // Track 1 is unarmed, and track 3 is armed but is an audio track, so neither stores anything.
    EXPECT_EQ(Track(1).EventCount(), 0);
    EXPECT_EQ(Track(3).EventCount(), 0);
}

TEST_F(LiveInput, NotesOutsideRecordingSoundButAreNotRecorded)
{
    Track(0).Armed = 1;
    // The state is not tsRecording, so the note reaches the synth as voice 61 (id 60 on track 0)
    // and no event is stored.
    Live(ekNoteOn, 60, 0, 5);
    EXPECT_EQ(Track(0).EventCount(), 0);
    EXPECT_TRUE(Track(0).Synth.HasVoice(61));
    Live(ekNoteOff, 60, 0, 5);
    // A note-off either ends the voice or leaves it marked released.
    EXPECT_TRUE(Track(0).Synth.VoiceCount == 0 || Track(0).Synth.Voices[0].Released);
}

TEST_F(LiveInput, ThreeOrFourChordKeysApplyTheLiveChordToQueueZero)
{
    TTrack& chords = Track(1);
    chords.Armed = 1;
    chords.Kind = tkChord;
    // At octave 5, pitch p sets bit p + 12, so pitches 0, 4 and 7 give bits 12, 16 and 19.
    const uint32_t triad = (1u << 12) | (1u << 16) | (1u << 19);
    Live(ekNoteOn, 1, 0, 5);
    Live(ekNoteOn, 2, 4, 5);
    // Two held keys are not yet a chord, so queue 0 is untouched.
    EXPECT_EQ(Tracks().Queues[0].ChordMask, 0);
    Live(ekNoteOn, 3, 7, 5);
    EXPECT_EQ(Tracks().ChordKeys, triad);
    EXPECT_EQ(Tracks().CountChordKeys(), 3);
    EXPECT_EQ(static_cast<uint32_t>(Tracks().Queues[0].ChordMask), triad);

    Live(ekNoteOn, 4, 10, 5);
    const uint32_t four = triad | (1u << 22);
    EXPECT_EQ(static_cast<uint32_t>(Tracks().Queues[0].ChordMask), four);
    Live(ekNoteOn, 5, 1, 5);
    EXPECT_EQ(static_cast<uint32_t>(Tracks().Queues[0].ChordMask), four) << "a fifth key sends nothing";
    Live(ekNoteOff, 5, 1, 5);
    Live(ekNoteOff, 4, 10, 5);
    // Releases drop keys from ChordKeys, so after letting go of pitches 1 and 10 the triad
    // remains.
    EXPECT_EQ(Tracks().ChordKeys, triad);
    EXPECT_EQ(static_cast<uint32_t>(Tracks().Queues[0].ChordMask), four) << "releasing sends nothing";
}

TEST_F(LiveInput, WhileRecordingTheChordIsRecordedNotApplied)
{
    TTrack& chords = Track(1);
    chords.Armed = 1;
    chords.Kind = tkChord;
    music->State = tsRecording;
    Tracks().Position = 800;
    for (int32_t pitch : {0, 4, 7})
        Live(ekNoteOn, pitch, pitch, 5);
    // In tsRecording the chord is stored on the chord track instead of being written to queue 0.
    EXPECT_EQ(Tracks().Queues[0].ChordMask, 0);
    ASSERT_EQ(chords.EventCount(), 1);
    EXPECT_EQ(chords.Events[0]->Kind, ekChord);
    // Id 257 is track index 1 x 256 + 1. The event lasts 25 and starts at position 800.
    EXPECT_EQ(chords.Events[0]->Id, 1 * 256 + 1);
    EXPECT_EQ(chords.Events[0]->Duration, 25);
    EXPECT_EQ(chords.Events[0]->Time, 800);
    // A fourth key records a second chord event, with id 257 + 65536.
    Live(ekNoteOn, 10, 10, 5);
    ASSERT_EQ(chords.EventCount(), 2);
    EXPECT_EQ(chords.Events[1]->Id, 1 * 256 + 65536 + 1) << "the event count is part of the id";
}

TEST_F(LiveInput, InputAudioIsRecordedOnlyOnArmedAudioTracksWhileRecording)
{
    Track(2).Armed = 1;
    Track(2).Kind = tkAudio;
    Track(3).Kind = tkAudio;
    const std::vector<TStereoFrame> buffer(80, TStereoFrame{100, -100});
    Tracks().RecordAudio(ekAudio, buffer.data(), 80, 128);
    // The state is not recording yet, so even the armed audio track stores nothing.
    EXPECT_EQ(Track(2).EventCount(), 0);
    music->State = tsRecording;
    Tracks().RecordAudio(ekAudio, buffer.data(), 80, 128);
    ASSERT_EQ(Track(2).EventCount(), 1);
    // Id 513 is track index 2 x 256 + 1, and the stored wave keeps all 80 frames.
    EXPECT_EQ(Track(2).Events[0]->Id, 2 * 256 + 1);
    EXPECT_EQ(Track(2).Events[0]->Wave->Length, 80);
    // Track 3 is an audio track but is unarmed.
    EXPECT_EQ(Track(3).EventCount(), 0);
    Live(ekNoteOn, 1, 0, 5);
    EXPECT_EQ(Track(2).EventCount(), 1) << "live notes do not reach audio tracks";
}

} // namespace
