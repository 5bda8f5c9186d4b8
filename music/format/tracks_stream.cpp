/*
 * Extends the collection's record with the section table: a count, then that many fixed-size
 * TSection records moved as one block.
 */
#include "music/tracks.h"

#include "music/format/stream_values.h"

void TTracks::SaveToStream(TStream& stream)
{
    TMusicCollection::SaveToStream(stream);
    WriteValue(stream, SectionCount);
    WriteBlock(stream, Sections, static_cast<int64_t>(sizeof(TSection)) * SectionCount);
}

void TTracks::LoadFromStream(TStream& stream)
{
    TMusicCollection::LoadFromStream(stream);
    const auto count = ReadValue<int32_t>(stream);
    // Checked before reading, so Sections never receives more than MaxSections records;
    // SectionCount is set only after the block is in.
    CheckRange(count, 0, MaxSections);
    CheckRemaining(stream, static_cast<int64_t>(sizeof(TSection)) * count);
    ReadBlock(stream, Sections, static_cast<int64_t>(sizeof(TSection)) * count);
    SectionCount = count;
}
