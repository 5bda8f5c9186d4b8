/*
 * Sets up and tears down a track, returning its settings, synthesiser and events to their
 * defaults.
 */
#include "music/track.h"

#include "music/music.h"

TTrack::TTrack(TMusic* owner, int32_t id) : TMusicObject(owner, id)
{
    Clear();
    // Clear leaves MinPitch at 0, so a new track starts it at 127 instead and the first note-on
    // added lowers it.
    MinPitch = 127;
}

TTrack::~TTrack()
{
    Clear();
}

void TTrack::Clear()
{
    Name.clear();
    Kind = tkNotes;
    Channel = 0;
    SystemIndex = 0;
    InstrumentIndex = 0;
    Solo = 0;
    Mute = 0;
    Armed = 0;
    for (auto& byte : Opaque8)
        byte = 0;
    OpaqueWord = 0;
    SustainMode = 1;
    DecayOffset = 0;
    LowKey = 0;
    HighKey = 127;
    Synth.Init(Owner);
    Current = TMusicEvent{};
    TransposeOffset = 0;
    MinPitch = 0;
    Pedal = 1;
    StartTime = 0;
    ClearEvents();
}
