/*
 * Saves and loads a synth's parameter and effect blocks as raw bytes, parameters first.
 */
#include "music/synth.h"

#include "music/format/stream_values.h"

void TSynth::SaveParams(TStream& stream) const
{
    WriteValue(stream, Params);
    WriteValue(stream, Effects);
}

void TSynth::LoadParams(TStream& stream)
{
    ReadValueTo(stream, Params);
    ReadValueTo(stream, Effects);
}
