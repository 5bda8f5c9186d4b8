/*
 * Writes and reads a track: the base object part, its fixed fields and synth parameters, then a
 * counted list of events. Each event has six fixed fields, and an audio event adds a wave image
 * and its frames. Loading appends to Events and lowers MinPitch to the lowest note-on pitch it
 * reads.
 */
#include "music/track.h"

#include "music/format/stream_values.h"
#include "music/format/wave_image.h"

#include <memory>

namespace {

void WriteEvent(TStream& stream, const TMusicEvent& event)
{
    WriteValue(stream, event.Kind);
    WriteValue(stream, event.Id);
    WriteValue(stream, event.Pitch);
    WriteValue(stream, event.Velocity);
    WriteValue(stream, event.Time);
    WriteValue(stream, event.Duration);
    if (event.Kind != ekAudio)
        return;
    // An audio event without a wave is stored as a zeroed one with no frames, so its record still
    // holds the image a loader expects.
    const TWaveData silence{};
    const TWaveData& wave = event.Wave ? *event.Wave : silence;
    WriteWaveImage(stream, wave);
    WriteWaveFrames(stream, wave);
}

// The audio of an ekAudio event keeps its descriptor as stored: no default
// replaces a zero field here.
std::unique_ptr<TMusicEvent> ReadEvent(TStream& stream)
{
    // Held by unique_ptr, so a read that throws frees the event.
    auto event = std::make_unique<TMusicEvent>();
    ReadValueTo(stream, event->Kind);
    ReadValueTo(stream, event->Id);
    ReadValueTo(stream, event->Pitch);
    ReadValueTo(stream, event->Velocity);
    ReadValueTo(stream, event->Time);
    ReadValueTo(stream, event->Duration);
    if (event->Kind == ekAudio) {
        // The wave stays owned by a unique_ptr until both reads succeed; only then does
        // event->Wave take the raw pointer.
        auto wave = std::make_unique<TWaveData>();
        ReadWaveImage(stream, *wave);
        ReadWaveFrames(stream, *wave);
        event->Wave = wave.release();
    }
    return event;
}

} // namespace

void TTrack::SaveToStream(TStream& stream)
{
    TMusicObject::SaveToStream(stream);
    WriteValue(stream, Kind);
    WriteValue(stream, Channel);
    WriteValue(stream, SystemIndex);
    WriteValue(stream, InstrumentIndex);
    WriteValue(stream, Opaque);
    WriteValue(stream, Solo);
    WriteValue(stream, Mute);
    WriteValue(stream, Armed);
    WriteValue(stream, Opaque8);
    WriteValue(stream, OpaqueWord);
    WriteValue(stream, Opaque124);
    WriteValue(stream, SustainMode);
    WriteValue(stream, DecayOffset);
    WriteValue(stream, LowKey);
    WriteValue(stream, HighKey);
    Synth.SaveParams(stream);
    WriteValue(stream, EventCount());
    for (const auto& event : Events)
        WriteEvent(stream, *event);
}

// No Clear first: the fields are overwritten and the stored events are
// appended as they stand, unsorted and without marking the song modified.
void TTrack::LoadFromStream(TStream& stream)
{
    TMusicObject::LoadFromStream(stream);
    ReadValueTo(stream, Kind);
    ReadValueTo(stream, Channel);
    ReadValueTo(stream, SystemIndex);
    ReadValueTo(stream, InstrumentIndex);
    ReadValueTo(stream, Opaque);
    ReadValueTo(stream, Solo);
    ReadValueTo(stream, Mute);
    ReadValueTo(stream, Armed);
    ReadValueTo(stream, Opaque8);
    ReadValueTo(stream, OpaqueWord);
    ReadValueTo(stream, Opaque124);
    ReadValueTo(stream, SustainMode);
    ReadValueTo(stream, DecayOffset);
    ReadValueTo(stream, LowKey);
    ReadValueTo(stream, HighKey);
    Synth.LoadParams(stream);
    const auto count = ReadValue<int32_t>(stream);
    // A zero or negative count loads no events.
    if (count <= 0)
        return;
    // Each event takes at least StoredEventSize bytes, so an impossible count is refused before
    // reserve allocates for it.
    CheckRemaining(stream, StoredEventSize * count);
    Events.reserve(Events.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<TMusicEvent> event = ReadEvent(stream);
        // MinPitch only falls here; a load never raises it.
        if (event->Kind == ekNoteOn && event->Pitch < MinPitch)
            MinPitch = event->Pitch;
        Events.push_back(std::move(event));
    }
}
