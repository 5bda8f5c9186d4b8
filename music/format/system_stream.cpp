/*
 * Writes and reads a system: the base object part, then three reserved fields and the tuning, as
 * raw bytes in one fixed order that both methods share.
 */
#include "music/system.h"

#include "music/format/stream_values.h"

void TSystem::SaveToStream(TStream& stream)
{
    TMusicObject::SaveToStream(stream);
    WriteValue(stream, Reserved);
    WriteValue(stream, Reserved2);
    WriteValue(stream, Reserved3);
    WriteValue(stream, Tuning);
}

// No Clear first: every stored field overwrites its own.
void TSystem::LoadFromStream(TStream& stream)
{
    TMusicObject::LoadFromStream(stream);
    ReadValueTo(stream, Reserved);
    ReadValueTo(stream, Reserved2);
    ReadValueTo(stream, Reserved3);
    ReadValueTo(stream, Tuning);
}
