/*
 * Drives the playback state under EngineLock: Play rewinds every track and seeks to the song
 * position, Pause switches between a running state and its paused form while silencing every
 * synthesiser, and Stop returns everything to position 0 with cleared wave buffers. Each reports
 * the new state through OnStateChange while still holding the lock.
 */
#include "music/kernel_settings.h"
#include "music/music.h"

#include <cstring>
#include <mutex>

namespace {

void ResetTrackSynths(TTracks& tracks)
{
    for (int32_t i = 0; i < tracks.CountOf(-1); ++i)
        tracks.Items(i)->Synth.Reset();
}

// Maps each state to the one Pause switches it to: stopped or paused plays, record-paused records,
// playing or recording pauses; any other state is kept.
int32_t PausedState(int32_t state)
{
    switch (state) {
    case tsStopped:
    case tsPaused: return tsPlaying;
    case tsRecordPaused: return tsRecording;
    case tsPlaying: return tsPaused;
    case tsRecording: return tsRecordPaused;
    default: return state;
    }
}

} // namespace

void TMusic::Play()
{
    std::lock_guard lock(EngineLock);
    if (OnStateChange)
        OnStateChange(this, tsStopped);
    Tracks->ClearQueues();
    for (int32_t i = 0; i < Tracks->CountOf(-1); ++i)
        Tracks->Items(i)->Rewind(0);
    // A song that ran to its end starts again from the beginning.
    if (Tracks->Position == Tracks->SongLength(-1))
        Tracks->Position = 0;
    Tracks->Seek(Tracks->Position);
    State = tsPlaying;
    if (OnStateChange)
        OnStateChange(this, tsPlaying);
}

// Every pause silences everything at once, the master synthesiser and the
// game's own notes included.
void TMusic::Pause()
{
    std::lock_guard lock(EngineLock);
    State = PausedState(State);
    ResetTrackSynths(*Tracks);
    MasterSynth.Reset();
    if (OnStateChange)
        OnStateChange(this, State);
}

void TMusic::Stop()
{
    std::lock_guard lock(EngineLock);
    State = tsStopped;
    Tracks->Position = 0;
    Tracks->Seek(0);
    for (int32_t i = 0; i < Tracks->CountOf(-1); ++i) {
        TTrack* track = Tracks->Items(i);
        track->ResetCursor();
        track->Synth.Reset();
    }
    MasterSynth.Reset();
    Tracks->ClearQueues();
    std::memset(OutBuffers, 0, sizeof OutBuffers);
    std::memset(InBuffers, 0, sizeof InBuffers);
    if (OnStateChange)
        OnStateChange(this, tsStopped);
}

// Taken so that a read from another thread sees State as the driver's thread last set it.
bool TMusic::IsActive() const
{
    std::lock_guard lock(EngineLock);
    return State != tsStopped;
}
