/*
 * Tests how TTrack handles events on a sequencer fixture: DoEvent for notes, audio, pedal,
 * transpose, velocity, section and chord kinds; how AddEvent, DeleteEvent, ClearEvents and Rewind
 * keep the event list, MinPitch and the synth voices in step; and the time lookups IndexOfTime,
 * SeekTo, Length and FetchEvent. Each fixture test works on one track made by AddTrack(1), calling
 * its methods directly and reading its Synth voices, its fields and the section queues of tracks_.
 * Two parameter tables drive the routing of section and chord events to queues by Id, and seeks by
 * time against a fixed list of four events.
 */
#include "music/kernel_settings.h"
#include "music/pitch.h"
#include "music/queue_index.h"
#include "sequencer_fixture.h"
#include "tests/support/case_name.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

class TrackEventsTest : public SequencerTest {
protected:
    // Base classes are constructed before member initialisers run, so the fixture's music and
    // track list already exist when AddTrack runs.
    TTrack& track_ = AddTrack(1);

    // Makes a stereo 16-bit wave of the given frame count whose sample data is zero-filled by the
    // brace initialiser.
    static TWaveData* NewWave(int32_t frames)
    {
        auto* wave = new TWaveData{};
        wave->SamplesPerSec = 8000;
        wave->SampleBits = 16;
        wave->ChannelCount = 2;
        wave->Length = frames;
        wave->Data = new int16_t[static_cast<size_t>(frames) * 2]{};
        return wave;
    }
};

TEST_F(TrackEventsTest, NotesOnASilentTrackSoundNothingButItsAudioPlays)
{
    // A silent track must start no note voice, but its audio events still play; switching back to
    // tkNotes makes the same note-on sound.
    track_.Kind = tkSilent;
    track_.DoEvent(ekNoteOn, 7, 60, 0, 100, 500);
    EXPECT_EQ(track_.Synth.VoiceCount, 0);
    track_.AddEvent(ekAudio, 8, 0, 100, 0, 10, NewWave(16));
    // The same wave pointer as the stored event is passed, so the voice's Wave can be compared to
    // it by address.
    track_.DoEvent(ekAudio, 8, 0, 5, 100, 10, track_.Events[0]->Wave);
    ASSERT_EQ(track_.Synth.VoiceCount, 1);
    EXPECT_EQ(track_.Synth.Voices[0].Kind, vkAudio);
    EXPECT_EQ(track_.Synth.Voices[0].Wave, track_.Events[0]->Wave);
    track_.Kind = tkNotes;
    track_.DoEvent(ekNoteOn, 7, 60, 0, 100, 500);
    EXPECT_TRUE(Sounds(track_, 7));
}

TEST_F(TrackEventsTest, AnAudioVoiceTakesTheTrackAndMasterSettings)
{
    track_.Synth.Params.Volume = 64;
    track_.Synth.Params.Pan = 10;
    track_.Synth.Params.Transpose = 2;
    track_.Synth.Params.Octave = 1;
    // Track pan 10 plus master pan 6 gives the 16 used in the gain arithmetic below.
    music_->MasterSynth.Params.Pan = 6;
    music_->MasterSynth.Params.Octave = -1;
    track_.Synth.Params.Detune = 8;
    music_->MasterSynth.Params.Detune = -2;
    track_.TransposeOffset = 3;
    track_.SustainMode = -1;
    track_.Pedal = 0;
    TWaveData* wave = NewWave(4);
    // A wave sample rate of twice SampleRate is why the expected Rate below is the tuned frequency
    // times 2.
    wave->SamplesPerSec = 2 * SampleRate;
    track_.AddEvent(ekAudio, 4, 0, 0, 0, 0, wave);
    track_.DoEvent(ekAudio, 4, 0, 2, 101, 0, wave);
    ASSERT_EQ(track_.Synth.VoiceCount, 1);
    const TVoice& voice = track_.Synth.Voices[0];
    // Octave 2, transpose 2 + 3, track octave 1, master octave -1.
    EXPECT_EQ(voice.Note, 24 + 5 + 12 - 12);
    // 64 * (101 - 16) div 128 and 64 * (101 + 16) div 128, truncated.
    EXPECT_EQ(voice.GainL, 42);
    EXPECT_EQ(voice.GainR, 58);
    // An audio voice takes Remaining -1 and SlotKey 0, while its sustain mode and pedal come from
    // the track.
    EXPECT_EQ(voice.Remaining, -1);
    EXPECT_EQ(voice.SlotKey, 0);
    EXPECT_EQ(voice.SustainMode, -1);
    EXPECT_EQ(voice.Pedal, 0);
    EXPECT_TRUE(voice.UseEffects);
    const double tuning[TuningSteps] = {};
    // Expected rate: the tuned frequency of note 29 with an all-zero tuning table, doubled for the
    // wave's sample rate and rounded to nearest.
    EXPECT_EQ(voice.Rate, static_cast<int32_t>(std::nearbyint(TunedFrequency(29, 0, 5, tuning, 2054.0) * 2.0)));
}

TEST_F(TrackEventsTest, AnAudioEventWithoutAudioPlaysNothing)
{
    // With a null wave no voice is started.
    track_.DoEvent(ekAudio, 4, 0, 5, 100, 0, nullptr);
    EXPECT_EQ(track_.Synth.VoiceCount, 0);
}

TEST_F(TrackEventsTest, UnknownKindsChangeNothing)
{
    track_.DoEvent(ekNoteOn, 3, 60, 0, 100, 0);
    const int32_t pedal = track_.Pedal;
    const int32_t offset = track_.TransposeOffset;
    // A byte snapshot of the whole Voices array, past VoiceCount too, shows that unknown kinds
    // write nothing anywhere in it.
    std::vector<unsigned char> voices(sizeof(TVoice) * MaxVoices);
    std::memcpy(voices.data(), track_.Synth.Voices, voices.size());
    // Covers zero, negative and large values; the test requires that DoEvent handles none of them.
    for (int32_t kind : {0, 3, 13, 40, 42, 43, 51, 52, 54, 100, 102, 200, 203, -1, -5})
        track_.DoEvent(kind, 3, 61, 0, 90, 100);
    EXPECT_EQ(track_.Synth.VoiceCount, 1);
    EXPECT_EQ(std::memcmp(voices.data(), track_.Synth.Voices, voices.size()), 0);
    EXPECT_EQ(track_.Pedal, pedal);
    EXPECT_EQ(track_.TransposeOffset, offset);
    for (const TSectionQueue& queue : tracks_.Queues) {
        EXPECT_EQ(queue.Count, 0);
        EXPECT_EQ(queue.ChordMask, 0);
    }
}

TEST_F(TrackEventsTest, PedalFollowsTheTrackWithSustainModeMinusOne)
{
    // Under sustain mode -1, pedal events set the track Pedal and push it into every sounding
    // voice; the track pedal starts at 1.
    track_.SustainMode = -1;
    EXPECT_EQ(track_.Pedal, 1);
    track_.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    track_.DoEvent(ekPedalUp, 0, 0, 0, 0, 0);
    EXPECT_EQ(track_.Pedal, 0);
    EXPECT_EQ(track_.Synth.Voices[0].Pedal, 0) << "a sounding voice's pedal goes up";
    track_.DoEvent(ekNoteOn, 2, 62, 0, 100, 0);
    // Pedal down changes only the track value; the voice already sounding keeps 0, a new voice
    // starts with 1, and the next pedal up lowers all three.
    track_.DoEvent(ekPedalDown, 0, 0, 0, 0, 0);
    EXPECT_EQ(track_.Pedal, 1);
    EXPECT_EQ(track_.Synth.Voices[1].Pedal, 0) << "a voice keeps the pedal it started with";
    track_.DoEvent(ekNoteOn, 3, 64, 0, 100, 0);
    EXPECT_EQ(track_.Synth.Voices[2].Pedal, 1);
    track_.DoEvent(ekPedalUp, 0, 0, 0, 0, 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(track_.Synth.Voices[i].Pedal, 0) << i;
}

TEST_F(TrackEventsTest, PedalUpLeavesVoicesAloneOutsideSustainModeMinusOne)
{
    // With the fixture's sustain mode, pedal up changes the track Pedal only.
    track_.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    track_.DoEvent(ekPedalUp, 0, 0, 0, 0, 0);
    EXPECT_EQ(track_.Pedal, 0);
    EXPECT_EQ(track_.Synth.Voices[0].Pedal, 1);
}

TEST_F(TrackEventsTest, TransposeAndVelocityEvents)
{
    // The transpose amount travels in the pitch argument.
    track_.DoEvent(ekTranspose, 0, -5, 0, 0, 0);
    EXPECT_EQ(track_.TransposeOffset, -5);
    track_.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    // A velocity event rescales the live gains of sounding voices, moving them away from their
    // start gains.
    track_.DoEvent(ekVelocity, 0, 0, 0, 40, 0);
    EXPECT_NE(track_.Synth.Voices[0].GainL, track_.Synth.Voices[0].StartGainL);
}

struct QueueIdCase {
    int32_t id;
    int32_t queue;
};

void PrintTo(const QueueIdCase& c, std::ostream* out)
{
    *out << "id " << c.id << ", queue " << c.queue;
}

class QueueIndexTest : public SequencerTest, public testing::WithParamInterface<QueueIdCase> {};

// Section and chord events with the same Id must reach the one queue chosen by QueueIndexOfId: the
// section as a pointer to section 9, the chord as the mask 0x91.
TEST_P(QueueIndexTest, SectionAndChordEventsAddressTheQueueOfTheirId)
{
    const QueueIdCase& c = GetParam();
    EXPECT_EQ(QueueIndexOfId(c.id), c.queue);
    AddSection(9, 1);
    TTrack& track = *tracks_.Items(0);
    track.DoEvent(ekSection, c.id, 9, 0, 0, 0);
    track.DoEvent(ekChord, c.id, 0x91, 0, 0, 0);
    for (int32_t q = 0; q < QueueCount; ++q) {
        const TSectionQueue& queue = tracks_.Queues[q];
        if (q == c.queue) {
            ASSERT_EQ(queue.Count, 1) << q;
            EXPECT_EQ(queue.Waiting[0], tracks_.FindSection(9));
            EXPECT_EQ(queue.ChordMask, 0x91);
        } else {
            EXPECT_EQ(queue.Count, 0) << q;
            EXPECT_EQ(queue.ChordMask, 0) << q;
        }
    }
}

// 513 and 65536 + 513 share queue 2, so bits above the low 16 do not change the queue; a negative
// expected queue matches no index in the test loop, so those cases require every queue to stay
// empty.
INSTANTIATE_TEST_SUITE_P(Ids, QueueIndexTest,
                         testing::Values(QueueIdCase{0, 0}, QueueIdCase{1, 0}, QueueIdCase{256, 0}, QueueIdCase{257, 1},
                                         QueueIdCase{513, 2}, QueueIdCase{65536 + 513, 2}, QueueIdCase{32767, 127},
                                         QueueIdCase{0xFFFF, 0},
                                         // Low 16 bits that read as negative address no queue.
                                         QueueIdCase{0x8000, -128}, QueueIdCase{0xFF00, -1}, QueueIdCase{-256, -1}),
                         [](const testing::TestParamInfo<QueueIdCase>& info) {
                             return "Id" + NumberInName(info.param.id);
                         });

TEST_F(TrackEventsTest, ASectionEventForAnUnknownIdQueuesAnEmptyEntry)
{
    // Section number 77 does not exist, yet one entry is still queued, holding a null pointer.
    track_.DoEvent(ekSection, 0, 77, 0, 0, 0);
    ASSERT_EQ(tracks_.Queues[0].Count, 1);
    EXPECT_EQ(tracks_.Queues[0].Waiting[0], nullptr);
}

TEST_F(TrackEventsTest, AddingNoteOnsLowersMinPitchFromACreatedTrackOnly)
{
    // A created track starts at MinPitch 127; note-ons at 64 and 70 leave 64, and the note-off
    // pitch 40 is ignored.
    EXPECT_EQ(track_.MinPitch, 127);
    music_->Modified = false;
    track_.AddEvent(ekNoteOn, 1, 64, 100, 0, 10);
    track_.AddEvent(ekNoteOff, 1, 40, 100, 10, -1);
    track_.AddEvent(ekNoteOn, 2, 70, 100, 5, 10);
    EXPECT_EQ(track_.MinPitch, 64);
    EXPECT_TRUE(music_->Modified);
    // Appended as given: no sorting, no cursor change.
    EXPECT_EQ(track_.Events[2]->Time, 5);
    EXPECT_EQ(track_.Cursor, 0);
    track_.ClearEvents();
    // ClearEvents sets MinPitch to 0, so a later note-on at 64 cannot lower it.
    EXPECT_EQ(track_.MinPitch, 0);
    track_.AddEvent(ekNoteOn, 1, 64, 100, 0, 10);
    EXPECT_EQ(track_.MinPitch, 0);
}

TEST_F(TrackEventsTest, DeletingAnAudioEventStopsTheVoiceThatPlaysIt)
{
    track_.AddEvent(ekNoteOn, 1, 60, 100, 0, 10);
    track_.AddEvent(ekAudio, 2, 0, 100, 0, 10, NewWave(8));
    track_.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    track_.DoEvent(ekAudio, 2, 0, 5, 100, 0, track_.Events[1]->Wave);
    ASSERT_EQ(track_.Synth.VoiceCount, 2);
    // Deleting the audio event with Id 2 also removes the voice playing it, while the note voice
    // with Id 1 stays.
    track_.DeleteEvent(1);
    EXPECT_EQ(track_.EventCount(), 1);
    ASSERT_EQ(track_.Synth.VoiceCount, 1);
    EXPECT_EQ(track_.Synth.Voices[0].Id, 1);
    track_.DeleteEvent(0);
    EXPECT_EQ(track_.EventCount(), 0);
}

TEST_F(TrackEventsTest, RewindSortsByTimeAndReleasesEveryVoice)
{
    // Events are appended out of time order (30, 10, 20, 10, 0), so Rewind has to sort them.
    for (int32_t time : {30, 10, 20, 10, 0})
        track_.AddEvent(ekNoteOn, time, 60, 100, time, 5);
    track_.DoEvent(ekNoteOn, 1, 60, 0, 100, 0);
    track_.Cursor = 3;
    track_.Rewind(250);
    EXPECT_EQ(track_.Cursor, 0);
    EXPECT_EQ(track_.StartTime, 250);
    std::vector<int32_t> times;
    for (const auto& event : track_.Events)
        times.push_back(event->Time);
    EXPECT_EQ(times, (std::vector<int32_t>{0, 10, 10, 20, 30}));
    ASSERT_EQ(track_.Synth.VoiceCount, 1);
    // Rewind keeps the note voice and marks it Released rather than removing it.
    EXPECT_TRUE(track_.Synth.Voices[0].Released);
}

TEST(CompareEventTime, OrdersByTimeWithoutOverflow)
{
    // INT32_MIN and INT32_MAX differ by more than an int32 holds, so the result of subtracting
    // them would overflow.
    const TMusicEvent early{ekNoteOn, 0, 0, 0, INT32_MIN, 0, nullptr};
    const TMusicEvent late{ekNoteOn, 0, 0, 0, INT32_MAX, 0, nullptr};
    EXPECT_LT(CompareEventTime(early, late), 0);
    EXPECT_GT(CompareEventTime(late, early), 0);
    EXPECT_EQ(CompareEventTime(late, late), 0);
}

TEST_F(TrackEventsTest, AnEmptyTrackHasNoLengthAndNoEventToSeek)
{
    // On an empty track Length is 0, lookups give -1, SeekTo fails and moves the cursor back to 0,
    // and FetchEvent fails leaving Current.Kind as ekNone.
    EXPECT_EQ(track_.Length(), 0);
    EXPECT_EQ(track_.IndexOfTime(0), -1);
    EXPECT_EQ(track_.IndexOfTime(-100), -1);
    track_.Cursor = 2;
    EXPECT_FALSE(track_.SeekTo(0));
    EXPECT_EQ(track_.Cursor, 0);
    EXPECT_FALSE(track_.FetchEvent());
    EXPECT_EQ(track_.Current.Kind, ekNone);
}

struct SeekCase {
    int32_t time;
    int32_t index; // IndexOfTime
    bool found;    // SeekTo
    int32_t cursor;
};

void PrintTo(const SeekCase& c, std::ostream* out)
{
    *out << "time " << c.time;
}

class TrackSeekTest : public TrackEventsTest, public testing::WithParamInterface<SeekCase> {};

TEST_P(TrackSeekTest, FindsTheFirstEventAtOrAfterTheTime)
{
    const SeekCase& c = GetParam();
    // Events at times 0, 100, 100 and 250 take indices 0 to 3.
    for (int32_t time : {0, 100, 100, 250})
        track_.AddEvent(ekNoteOn, time, 60, 100, time, 50);
    EXPECT_EQ(track_.IndexOfTime(c.time), c.index);
    EXPECT_EQ(track_.SeekTo(c.time), c.found);
    EXPECT_EQ(track_.Cursor, c.cursor);
}

// Time 1 finds index 1, the first event at or after it; 100 finds the first of the two equal
// times, and 101 skips both to index 3.
INSTANTIATE_TEST_SUITE_P(Times, TrackSeekTest,
                         testing::Values(SeekCase{-5, 0, true, 0}, SeekCase{0, 0, true, 0}, SeekCase{1, 1, true, 1},
                                         SeekCase{100, 1, true, 1}, SeekCase{101, 3, true, 3},
                                         SeekCase{250, 3, true, 3},
                                         // Beyond the end the cursor rests on the last event.
                                         SeekCase{251, -1, false, 3}, SeekCase{INT32_MAX, -1, false, 3}),
                         [](const testing::TestParamInfo<SeekCase>& info) {
                             return "At" + NumberInName(info.param.time);
                         });

TEST_F(TrackEventsTest, LengthIsTheEndOfTheLastEventInListOrder)
{
    // Length takes the end of the last event in the list, not the largest end: the first event
    // ends at 900, yet the length is 100 + 50 = 150.
    track_.AddEvent(ekNoteOn, 1, 60, 100, 500, 400);
    track_.AddEvent(ekNoteOn, 2, 60, 100, 100, 50);
    EXPECT_EQ(track_.Length(), 150);
    track_.AddEvent(ekNoteOff, 2, 60, 100, 700, -1);
    // The note-off at 700 with duration -1 ends at 699; after Rewind sorts, it is still last, so
    // the length does not change.
    EXPECT_EQ(track_.Length(), 699);
    track_.Rewind(0);
    EXPECT_EQ(track_.Length(), 699);
}

TEST_F(TrackEventsTest, FetchCopiesTheEventAtTheCursorAndKeepsTheLastAtTheEnd)
{
    // FetchEvent copies the event at the cursor into Current and advances the cursor; at the end
    // it returns false and sets only Kind to ekNone, so Id and Time still hold the last event's
    // values.
    track_.AddEvent(ekNoteOn, 5, 61, 90, 20, 30);
    ASSERT_TRUE(track_.FetchEvent());
    EXPECT_EQ(track_.Cursor, 1);
    EXPECT_EQ(track_.Current.Kind, ekNoteOn);
    EXPECT_EQ(track_.Current.Pitch, 61);
    track_.Current.Pitch = 70;
    EXPECT_EQ(track_.Events[0]->Pitch, 61) << "Current is a copy";
    EXPECT_FALSE(track_.FetchEvent());
    EXPECT_EQ(track_.Current.Kind, ekNone);
    EXPECT_EQ(track_.Current.Id, 5);
    EXPECT_EQ(track_.Current.Time, 20);
}

} // namespace
