/*
 * Stores strings as a 32-bit count followed by their bytes, and reads them back after checking the
 * count against what the stream holds.
 */
#include "music/format/stream_strings.h"

#include "music/format/stream_values.h"

#include <limits>

void StreamWriteString(const std::string& s, TStream& stream)
{
    if (s.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("A string too long for the music file");
    const auto count = static_cast<int32_t>(s.size());
    WriteValue(stream, count);
    stream.WriteBuffer(s.data(), count);
}

std::string StreamReadString(TStream& stream)
{
    const auto count = ReadValue<int32_t>(stream);
    // CheckRemaining also refuses a negative count, so the size_t cast below never sees one.
    CheckRemaining(stream, count);
    std::string s(static_cast<size_t>(count), '\0');
    stream.ReadBuffer(s.data(), count);
    return s;
}

void StreamReadStringTo(std::string& s, TStream& stream)
{
    s = StreamReadString(stream);
}
