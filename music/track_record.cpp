/*
 * Turns live input into a track's stored events while recording. RecordEvent stores notes and
 * other events, and gives a note-off's matching note-on a length and a fresh shared id.
 * RecordAudio grows the last open audio event with each buffer of frames, and closes it with a
 * note-off when a note-off arrives or the event grows too large. AddControlEvent stores chord and
 * section changes with a fixed length or one taken from the song. All three append through
 * AddEvent, and every length is a wrapped span of the 32-bit song clock.
 */
#include "music/track.h"

#include "app/random.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/pitch.h"
#include "music/wrapping_int.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t MinRecordedNoteLength = 100;
constexpr int32_t RecordedChordLength = 25;
constexpr int32_t MinRecordedSectionLength = 100;
// An open audio event is closed once it holds more than this many frames, so
// that growing it never copies much more than half a megabyte.
constexpr int32_t MaxOpenAudioFrames = 0x20000;
constexpr int32_t FreshIdRange = 0x7FFFFFFF;

int32_t FreshId()
{
    return Random(FreshIdRange);
}

// Song time is a 32-bit clock that wraps, so a span is the wrapped
// difference: Time + Duration then lands on the later time again.
int32_t Span(int32_t from, int32_t to)
{
    return WrapSub(to, from);
}

// A buffer of no frames may come without data.
void CopyFrames(int16_t* to, const TStereoFrame* data, int32_t frames)
{
    if (frames > 0)
        std::memcpy(to, data, static_cast<std::size_t>(TWaveData::FramesToBytes(frames)));
}

} // namespace

void TTrack::RecordEvent(int32_t time, int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity)
{
    // A note-on keeps the caller's id so that its note-off can find it. Every other kind gets a
    // fresh random id, which a note-off also writes back into the note-on it closes.
    const int32_t newId = kind == ekNoteOn ? id : FreshId();
    const int32_t storedPitch = OctavePitch(pitch, octave);
    switch (kind) {
    case ekNoteOff:
        // The search runs backwards, so the most recent note-on with this id is the one closed. A
        // note-off with no match records nothing.
        for (int32_t index = EventCount() - 1; index >= 0; --index) {
            TMusicEvent& noteOn = *Events[index];
            if (noteOn.Kind != ekNoteOn || noteOn.Id != id)
                continue;
            // The duration is one less than the wrapped span, but never below
            // MinRecordedNoteLength. A note-on at 1000 and a note-off at 1050 give 49, which is
            // raised to 100.
            noteOn.Duration = std::max(WrapSub(Span(noteOn.Time, time), 1), MinRecordedNoteLength);
            // Moving the pair to the new id keeps a later note-off with the same live id from
            // matching this closed note-on.
            noteOn.Id = newId;
            AddEvent(ekNoteOff, newId, storedPitch, velocity, time, -1);
            return;
        }
        return;
    case ekVelocity:
        // Velocity changes are stored only while Synth.VoiceCount is nonzero.
        if (Synth.VoiceCount != 0)
            AddEvent(ekVelocity, newId, storedPitch, velocity, time, -1);
        return;
    default: AddEvent(kind, newId, storedPitch, velocity, time, -1);
    }
}

void TTrack::RecordAudio(int32_t time, int32_t kind, int32_t id, const TStereoFrame* data, int32_t frames,
                         int32_t velocity)
{
    // The last event decides everything. An audio event with wave data is the open take, and each
    // call brings its Duration up to time.
    TMusicEvent* last = Events.empty() ? nullptr : Events.back().get();
    const bool lastIsAudio = last && last->Kind == ekAudio && last->Wave;
    if (lastIsAudio)
        last->Duration = Span(last->Time, time);
    if (last) {
        // A note-off closes the open take. It is dropped when the last event is already a
        // note-off; otherwise it takes the last event's id so the pair matches.
        if (kind == ekNoteOff) {
            if (last->Kind == ekNoteOff)
                return;
            id = last->Id;
        } else if (kind == ekAudio && lastIsAudio && last->Wave->Length > MaxOpenAudioFrames) {
            // An oversized take is first closed by this recursive note-off. The last event is then
            // that note-off, which fails the audio test below, so the frames start a new audio
            // event.
            RecordAudio(time, ekNoteOff, id, data, frames, velocity);
            last = Events.back().get();
        }
    }

    if (kind == ekAudio) {
        // A negative frame count records nothing, while zero frames still opens or extends an
        // event.
        if (frames < 0)
            return;
        if (last && last->Kind == ekAudio && last->Wave) {
            TWaveData& wave = *last->Wave;
            // Each frame holds two int16 samples. The old frames are copied in first and the new
            // ones appended after them, then the old block is freed.
            auto* grown = new int16_t[static_cast<std::size_t>(wave.Length + frames) * 2];
            if (wave.Data)
                std::memcpy(grown, wave.Data, static_cast<std::size_t>(wave.ByteSize(0)));
            CopyFrames(grown + static_cast<std::size_t>(wave.Length) * 2, data, frames);
            delete[] wave.Data;
            wave.Data = grown;
            wave.Length += frames;
            return;
        }
        // SampleRate, BitsPerSample and Channels only label the wave: its data is always 16-bit
        // stereo.
        auto* wave = new TWaveData{};
        wave->SamplesPerSec = SampleRate;
        wave->SampleBits = BitsPerSample;
        wave->ChannelCount = Channels;
        wave->Length = frames;
        wave->Data = new int16_t[static_cast<std::size_t>(frames) * 2];
        CopyFrames(wave->Data, data, frames);
        AddEvent(ekAudio, id, 0, velocity, time, -1, wave);
        return;
    }
    // Any other kind, a note-off included, is stored only when the track already holds some event.
    if (last)
        AddEvent(kind, id, 0, velocity, time, -1);
}

void TTrack::AddControlEvent(int32_t time, int32_t kind, int32_t id, int32_t pitch)
{
    int32_t duration = 0;
    // For a section, pitch carries the group id. The section gets that group's song length, at
    // least MinRecordedSectionLength, or the minimum alone when pitch is negative.
    if (kind == ekSection)
        duration =
            pitch < 0 ? MinRecordedSectionLength : std::max(Owner->Tracks->SongLength(pitch), MinRecordedSectionLength);
    else if (kind == ekChord)
        duration = RecordedChordLength;
    else
        return; // only chord and section changes are control events
    AddEvent(kind, id, pitch, -1, time, duration);
}
