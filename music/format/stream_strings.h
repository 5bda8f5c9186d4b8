#pragma once
#include <string>

class TStream;

// A stored string: an i32 byte count, then that many bytes, no terminator.
void StreamWriteString(const std::string& s, TStream& stream);
// A negative count, or one beyond the end of the stream, throws EFormatError
// before anything is allocated.
std::string StreamReadString(TStream& stream);
void StreamReadStringTo(std::string& s, TStream& stream);
