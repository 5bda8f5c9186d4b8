/*
 * Writes and reads a whole song as one record: the base object part, four texts, fixed settings,
 * master synth parameters, then the instrument, system and track collections, each writing its own
 * part. The load must mirror the save field for field, or every later field is read at the wrong
 * offset.
 */
#include "music/music.h"

#include "music/format/stream_strings.h"
#include "music/format/stream_values.h"

void TMusic::SaveToStream(TStream& stream)
{
    TMusicObject::SaveToStream(stream);
    StreamWriteString(Text1, stream);
    StreamWriteString(Text2, stream);
    StreamWriteString(Text3, stream);
    StreamWriteString(Text4, stream);
    WriteValue(stream, Reserved);
    WriteValue(stream, ChannelMode);
    WriteValue(stream, Tempo);
    WriteValue(stream, ReservedBlock);
    MasterSynth.SaveParams(stream);
    Instruments->SaveToStream(stream);
    Systems->SaveToStream(stream);
    Tracks->SaveToStream(stream);
    // The hook runs after the tracks, so whatever it writes follows the song's record and OnLoad
    // must read it back at that same point.
    if (OnSave)
        OnSave(this, stream);
}

// No reset first: every stored field overwrites its own and each collection
// reloads itself.
void TMusic::LoadFromStream(TStream& stream)
{
    TMusicObject::LoadFromStream(stream);
    StreamReadStringTo(Text1, stream);
    StreamReadStringTo(Text2, stream);
    StreamReadStringTo(Text3, stream);
    StreamReadStringTo(Text4, stream);
    ReadValueTo(stream, Reserved);
    ReadValueTo(stream, ChannelMode);
    ReadValueTo(stream, Tempo);
    ReadValueTo(stream, ReservedBlock);
    MasterSynth.LoadParams(stream);
    Instruments->LoadFromStream(stream);
    Systems->LoadFromStream(stream);
    Tracks->LoadFromStream(stream);
    if (OnLoad)
        OnLoad(this, stream);
}
