/*
 * Drives TMusic's Play, Pause and Stop across the five transport states and checks each resulting
 * state, the OnStateChange reports it makes, and what each operation does to synthesiser voices,
 * buffers and the song position. The Transport fixture installs a callback in SetUp that records
 * every report as a sender and state pair. At each report the callback also checks that IsActive
 * agrees with State. TearDown removes the callback before the fixture's members are destroyed.
 * Sound gives a synthesiser one looping voice, so a test can see which synthesisers an operation
 * silences.
 */
#include "music/music.h"
#include "music/music_event.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Defaulted equality lets whole vectors of reports be compared in one expectation.
struct StateChange {
    TMusicObject* Sender;
    int32_t State;
    bool operator==(const StateChange&) const = default;
};

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        music->OnStateChange = [this](TMusicObject* sender, int32_t state) {
            changes.push_back({sender, state});
            EXPECT_EQ(music->IsActive(), music->State != tsStopped) << "the lock is re-entrant";
        };
    }
    // Members are destroyed in reverse order, so changes is gone before music; the engine still
    // reports a state while it is destroyed, and without this reset the callback would write into
    // the freed vector.
    void TearDown() override { music->OnStateChange = nullptr; }

    std::unique_ptr<TMusic> music = std::make_unique<TMusic>(nullptr, false);
    std::vector<StateChange> changes;
};

enum class Operation { Play, Pause, Stop };

struct TransportCase {
    int32_t before;
    Operation operation;
    int32_t after;
};

TEST_F(Transport, StatesMoveByTheTableAndEachOperationReportsIt)
{
    // Play always ends in tsPlaying. Pause turns playing into paused and recording into
    // record-paused and back; from stopped it starts playing. Values outside the enum, such as 7
    // and -1, are left unchanged. Stop always ends in tsStopped.
    const TransportCase cases[] = {
        {tsStopped, Operation::Play, tsPlaying},
        {tsPaused, Operation::Play, tsPlaying},
        {tsRecordPaused, Operation::Play, tsPlaying},
        {tsPlaying, Operation::Play, tsPlaying},
        {tsRecording, Operation::Play, tsPlaying},
        {tsStopped, Operation::Pause, tsPlaying},
        {tsPaused, Operation::Pause, tsPlaying},
        {tsRecordPaused, Operation::Pause, tsRecording},
        {tsPlaying, Operation::Pause, tsPaused},
        {tsRecording, Operation::Pause, tsRecordPaused},
        {7, Operation::Pause, 7},
        {-1, Operation::Pause, -1},
        {tsStopped, Operation::Stop, tsStopped},
        {tsPaused, Operation::Stop, tsStopped},
        {tsRecordPaused, Operation::Stop, tsStopped},
        {tsPlaying, Operation::Stop, tsStopped},
        {tsRecording, Operation::Stop, tsStopped},
    };
    TMusicObject* const engine = music.get();
    for (const TransportCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.before << " by " << static_cast<int>(c.operation));
        music->State = c.before;
        changes.clear();
        switch (c.operation) {
        case Operation::Play:
            music->Play();
            // Play makes two reports even when already playing: stopped first, then playing.
            EXPECT_EQ(changes, (std::vector<StateChange>{{engine, tsStopped}, {engine, tsPlaying}}));
            break;
        case Operation::Pause:
            music->Pause();
            // Pause makes exactly one report carrying the resulting state, even for an unknown
            // state it leaves as it was.
            EXPECT_EQ(changes, (std::vector<StateChange>{{engine, c.after}}));
            break;
        case Operation::Stop:
            music->Stop();
            EXPECT_EQ(changes, (std::vector<StateChange>{{engine, tsStopped}}));
            break;
        }
        EXPECT_EQ(music->State, c.after);
    }
}

TEST_F(Transport, PlayReportsStoppedBeforeAnythingChanges)
{
    music->State = tsPaused;
    std::vector<int32_t> seen;
    // Reading State inside the callback shows that the first report comes while State still holds
    // tsPaused: it is sent before the state is changed.
    music->OnStateChange = [&](TMusicObject*, int32_t) { seen.push_back(music->State); };
    music->Play();
    EXPECT_EQ(seen, (std::vector<int32_t>{tsPaused, tsPlaying}));
}

TEST_F(Transport, IsActiveIsFalseOnlyWhenStopped)
{
    const struct {
        int32_t state;
        bool active;
    } cases[] = {{tsStopped, false}, {tsPaused, true}, {tsRecordPaused, true}, {tsPlaying, true}, {tsRecording, true}};
    for (const auto& c : cases) {
        music->State = c.state;
        EXPECT_EQ(music->IsActive(), c.active) << c.state;
    }
}

TEST_F(Transport, StopLeavesSilentBuffersAtPositionZero)
{
    for (int32_t b = 0; b < EngineBufferCount; ++b)
        for (int32_t f = 0; f < MaxFramesPerBuffer; ++f) {
            // Non-zero patterns in both banks make any sample that Stop misses show up.
            music->OutBuffers[b][f] = {static_cast<int16_t>(f + 1), -1};
            music->InBuffers[b][f] = {static_cast<int16_t>(b + 1), 1};
        }
    // The position and the count of queue 5 are set so the test can see Stop reset them to zero.
    music->Tracks->Position = 300;
    music->Tracks->Queues[5].Count = 3;
    music->State = tsPlaying;
    music->Stop();
    EXPECT_EQ(music->State, tsStopped);
    EXPECT_EQ(music->Tracks->Position, 0);
    EXPECT_EQ(music->Tracks->Queues[5].Count, 0);
    for (int32_t b = 0; b < EngineBufferCount; ++b)
        for (int32_t f = 0; f < MaxFramesPerBuffer; ++f) {
            // The OR of the two channels is zero only when both samples are zero.
            ASSERT_EQ(music->OutBuffers[b][f].Left | music->OutBuffers[b][f].Right, 0) << b << ":" << f;
            ASSERT_EQ(music->InBuffers[b][f].Left | music->InBuffers[b][f].Right, 0) << b << ":" << f;
        }
}

// A voice that loops until something drops it.
void Sound(TSynth& synth, int32_t id)
{
    // Static storage keeps the frames and the wave description alive for as long as a voice may
    // read them after Sound returns.
    static int16_t frames[2 * 64] = {};
    static TWaveData wave{8000, 16, 2, {}, 64, frames};
    synth.AddVoice(id, vkNote, 60, 0, UnityRate, -1, UnityGain, UnityGain, 1, false, 2, 0, 64, 1, 1, &wave, false);
}

TEST_F(Transport, PauseSilencesEverySynthesiserAndPlayOnlyTheTracks)
{
    music->Tracks->AddItem(1);
    TSynth& track0 = music->Tracks->Items(0)->Synth;
    TSynth& track1 = music->Tracks->Items(1)->Synth;
    const auto soundAll = [&] {
        Sound(track0, 1);
        Sound(track1, 2);
        Sound(music->MasterSynth, 3);
        // Only track 0 and the master synthesiser are checked here; track 1 is checked after each
        // operation below.
        ASSERT_EQ(track0.VoiceCount, 1);
        ASSERT_EQ(music->MasterSynth.VoiceCount, 1);
    };
    soundAll();
    // Pause from tsStopped starts playing, yet it still empties every synthesiser, the master
    // included.
    music->Pause();
    EXPECT_EQ(track0.VoiceCount, 0);
    EXPECT_EQ(track1.VoiceCount, 0);
    EXPECT_EQ(music->MasterSynth.VoiceCount, 0);

    soundAll();
    // Play drops the voices of the track synthesisers only; the master voice keeps sounding.
    music->Play();
    EXPECT_EQ(track0.VoiceCount, 0);
    EXPECT_EQ(track1.VoiceCount, 0);
    EXPECT_EQ(music->MasterSynth.VoiceCount, 1) << "metronome clicks and the like ring on";

    // Stop also clears the master synthesiser.
    music->Stop();
    EXPECT_EQ(music->MasterSynth.VoiceCount, 0);
}

TEST_F(Transport, PlayRestartsASongThatRanToItsEndAndContinuesOtherwise)
{
    TTrack* track = music->Tracks->Items(0);
    track->Kind = tkNotes;
    // Notes at 0 and 1000, each 500 long, so the song ends at 1000 + 500 = 1500.
    track->AddEvent(ekNoteOn, 1, 60, 100, 0, 500);
    track->AddEvent(ekNoteOn, 2, 62, 100, 1000, 500);
    ASSERT_EQ(music->Tracks->SongLength(-1), 1500);

    music->Tracks->Position = 1500;
    // A position at the song's length counts as finished, so Play rewinds to 0; a position of 700
    // lies inside the song and is kept.
    music->Play();
    EXPECT_EQ(music->Tracks->Position, 0);

    music->Tracks->Position = 700;
    music->Play();
    EXPECT_EQ(music->Tracks->Position, 700);
    EXPECT_EQ(music->State, tsPlaying);
}

TEST_F(Transport, PauseFromStoppedKeepsThePosition)
{
    music->Tracks->Position = 1500; // where a song that ended would stand
    // Unlike Play, Pause does not rewind a finished song, even though it starts playing from
    // tsStopped.
    music->Pause();
    EXPECT_EQ(music->State, tsPlaying);
    EXPECT_EQ(music->Tracks->Position, 1500);
}

} // namespace
