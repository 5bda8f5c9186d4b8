#include "music/music_object.h"

#include "app/string_helpers.h"
#include "music/format/stream_strings.h"
#include "music/format/stream_values.h"

namespace {

constexpr char CarriageReturn = 13;

} // namespace

void TMusicObject::SaveToStream(TStream& stream)
{
    StreamWriteString(Name + CarriageReturn + Comment, stream);
    WriteValue(stream, Id);
    WriteValue(stream, Version);
}

// The stored text splits at its first carriage return; both halves are trimmed.
void TMusicObject::LoadFromStream(TStream& stream)
{
    const std::string text = StreamReadString(stream);
    Name = ExtractWordAt(text, 1, CharSet({CarriageReturn}), true);
    Comment = ExtractFromWord(text, 2, CharSet({CarriageReturn}), true);
    ReadValueTo(stream, Id);
    ReadValueTo(stream, Version);
}
