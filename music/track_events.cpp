/*
 * Carries a track's events from storage to sound. AddEvent appends events and Rewind sorts them by
 * time. FetchEvent then copies the event at Cursor into Current and moves on. DoEvent turns one
 * event into calls on the track's synthesiser, or into queue changes on the song's tracks. Events
 * own the audio they carry, so deleting one first drops each voice still playing that audio and
 * only then frees it.
 */
#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/pitch.h"
#include "music/queue_index.h"
#include "music/track.h"
#include "music/wrapping_int.h"

#include <algorithm>

namespace {

// A voice that plays an event's recorded audio as it stands: no duration, no
// decay, no loop, reference key 0.
void StartAudioVoice(TTrack& track, int32_t id, int32_t octave, int32_t velocity, int32_t volume, int32_t pan,
                     int32_t transpose, int32_t octaveShift, TWaveData* wave)
{
    if (!wave)
        return;
    const TSynthParams& master = track.Owner->MasterSynth.Params;
    // Octaves x 12 and volume x level wrap only far beyond any note a key
    // plays and any gain that does not clip every sample.
    const int32_t note = WrapAdd(WrapAdd(OctavePitch(0, octave), OctavePitch(transpose, octaveShift)),
                                 OctavePitch(master.Transpose, master.Octave));
    // Unlike NoteOn, these gains take no instrument or slot offsets; volume FullVolume, velocity
    // 100 and pan 20 give 80 left and 120 right.
    const int32_t gainL = WrapDiv(WrapMul(volume, WrapSub(velocity, pan)), FullVolume);
    const int32_t gainR = WrapDiv(WrapMul(volume, WrapAdd(velocity, pan)), FullVolume);
    const double base = double(UnityRate) + double(track.Synth.Params.Detune) + double(master.Detune);
    // The note has no pitch of its own, only the octave, the transposition and the master shifts,
    // and it is tuned against reference key 0.
    const double frequency = TunedFrequency(note, 0, WrapAdd(master.Transpose, transpose),
                                            track.Owner->Systems->Items(track.SystemIndex)->Tuning, base);
    const int32_t rate = RoundLow32(frequency * (double(wave->SamplesPerSec) / double(SampleRate)));
    // As a vkAudio voice with Remaining -1, StepVoice never counts it down or decays it; it ends
    // through ReleaseVoices or when both of its gains reach zero.
    track.Synth.AddVoice(id, vkAudio, note, 0, rate, -1, gainL, gainR, 0, false, 0, 0, 0, track.SustainMode,
                         track.Pedal, wave, true);
}

// A voice must not outlive the audio it plays.
void DropVoicesOfWave(TSynth& synth, const TWaveData* wave)
{
    // Compacts the array in place and keeps the order of the voices that stay.
    int32_t kept = 0;
    for (int32_t i = 0; i < synth.VoiceCount; ++i)
        if (synth.Voices[i].Wave != wave)
            synth.Voices[kept++] = synth.Voices[i];
    synth.VoiceCount = kept;
}

} // namespace

void TTrack::DoEvent(int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t duration,
                     TWaveData* wave)
{
    if (!Owner)
        return;
    const TSynthParams& master = Owner->MasterSynth.Params;
    const int32_t volume = Synth.Params.Volume;
    // Pan adds the master pan, but volume is the track's alone.
    const int32_t pan = WrapAdd(Synth.Params.Pan, master.Pan);
    const int32_t transpose = WrapAdd(Synth.Params.Transpose, TransposeOffset);
    const int32_t octaveShift = Synth.Params.Octave;
    switch (kind) {
    case ekNoteOff:
        // A tkSilent track ignores note-on and note-off, yet still takes pedal, transpose,
        // velocity, audio and queue events.
        if (Kind != tkSilent)
            Synth.NoteOff(id);
        break;
    case ekNoteOn:
        if (Kind != tkSilent)
            Synth.NoteOn(id, pitch, octave, velocity, duration, InstrumentIndex, SystemIndex, volume, pan, transpose,
                         octaveShift, Synth.Params.Detune, SustainMode, Pedal, DecayOffset, true);
        break;
    case ekPedalUp:
        Pedal = 0;
        // Lifting the pedal clears each voice's Pedal only under SustainMode -1, where IsSustained
        // follows Pedal; pressing it reaches only the voices started afterwards.
        if (SustainMode == -1)
            Synth.SetSustainAll(0);
        break;
    case ekPedalDown: Pedal = 1; break;
    case ekTranspose: TransposeOffset = pitch; break;
    // Changes the gains of the newest voice only, and only while that voice is an unreleased note.
    case ekVelocity: Synth.SetLastVoiceVelocity(velocity, InstrumentIndex, volume, pan); break;
    case ekAudio: StartAudioVoice(*this, id, octave, velocity, volume, pan, transpose, octaveShift, wave); break;
    case ekSection:
        if (Owner->Tracks)
            Owner->Tracks->QueueSection(QueueIndexOfId(id), Owner->Tracks->FindSection(pitch));
        break;
    case ekChord:
        if (Owner->Tracks)
            Owner->Tracks->SetQueueChord(QueueIndexOfId(id), pitch);
        break;
    default: break;
    }
}

void TTrack::AddEvent(int32_t kind, int32_t id, int32_t pitch, int32_t velocity, int32_t time, int32_t duration,
                      TWaveData* wave)
{
    // Events are appended in any order; Rewind sorts them before playback.
    Events.push_back(std::make_unique<TMusicEvent>(TMusicEvent{kind, id, pitch, velocity, time, duration, wave}));
    if (Owner)
        Owner->Modified = true;
    // MinPitch follows the lowest note-on pitch, which PlayUntil subtracts when it moves notes
    // onto a chord root.
    if (kind == ekNoteOn && pitch < MinPitch)
        MinPitch = pitch;
}

void TTrack::DeleteEvent(int32_t index)
{
    if (index < 0 || index >= EventCount())
        return;
    // The voices go before the frames are freed, so no voice reads the freed audio in the next
    // render.
    if (TWaveData* wave = Events[index]->Wave) {
        DropVoicesOfWave(Synth, wave);
        delete[] wave->Data;
        delete wave;
    }
    Events.erase(Events.begin() + index);
}

void TTrack::ClearEvents()
{
    // Deleting from the back keeps each remaining index valid and frees each event's audio, so the
    // clear that follows finds an empty list.
    for (int32_t index = EventCount() - 1; index >= 0; --index)
        DeleteEvent(index);
    Events.clear();
    if (Owner)
        Owner->Modified = true;
    Cursor = 0;
    Current = TMusicEvent{};
    TransposeOffset = 0;
    MinPitch = 0;
    Pedal = 1;
}

int32_t TTrack::EventCount() const
{
    return static_cast<int32_t>(Events.size());
}

void TTrack::Rewind(int32_t startTime)
{
    Cursor = 0;
    StartTime = startTime;
    // A looping section rewinds its tracks again and again; a sorted list is
    // only checked, never sorted anew.
    const auto earlier = [](const std::unique_ptr<TMusicEvent>& a, const std::unique_ptr<TMusicEvent>& b) {
        return CompareEventTime(*a, *b) < 0;
    };
    // std::sort is not stable, so when the list needs sorting, events that share a time may change
    // their relative order.
    if (!std::is_sorted(Events.begin(), Events.end(), earlier))
        std::sort(Events.begin(), Events.end(), earlier);
    // Releasing rather than removing lets sounding notes decay across the restart, while audio
    // voices stop at once.
    Synth.ReleaseAll();
}

void TTrack::ResetCursor()
{
    Cursor = 0;
}

int32_t TTrack::IndexOfTime(int32_t time) const
{
    // Returns the first event in list order at or after Time, which is the earliest such event
    // only once Rewind has sorted the list.
    for (int32_t index = 0; index < EventCount(); ++index)
        if (Events[index]->Time >= time)
            return index;
    return -1;
}

bool TTrack::SeekTo(int32_t time)
{
    const int32_t index = IndexOfTime(time);
    if (index != -1) {
        Cursor = index;
        return true;
    }
    // When no event is due at or after Time, the cursor rests on the last index, or on 0 when the
    // list is empty.
    Cursor = std::max(0, EventCount() - 1);
    return false;
}

int32_t TTrack::Length() const
{
    if (Events.empty())
        return 0;
    // Uses the last event in list order, so the result is the true end only once the list is
    // sorted; Time 1000 and Duration 500 give 1500.
    return WrapAdd(Events.back()->Time, Events.back()->Duration);
}

bool TTrack::FetchEvent()
{
    // On a cursor outside the list, Current becomes ekNone but keeps its other fields, including
    // its Time.
    if (Cursor < 0 || Cursor >= EventCount()) {
        Current.Kind = ekNone;
        return false;
    }
    Current = *Events[Cursor];
    ++Cursor;
    return true;
}

int32_t CompareEventTime(const TMusicEvent& a, const TMusicEvent& b)
{
    // Each comparison gives 0 or 1, so the result is -1, 0 or 1, and it never subtracts two times
    // that could overflow.
    return (a.Time > b.Time) - (a.Time < b.Time);
}
