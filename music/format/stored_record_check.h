#pragma once
#include <cstdint>
#include <string>

class TStream;

// Walks the stored record of an object of this type from the stream's
// position without loading anything, as the loaders would read it. Throws
// EFormatError for a count or length that the song model cannot hold or that
// reaches beyond the end of the stream, and EReadError when the stream ends
// inside a field; the stream then stands anywhere within the record. A type
// name that has no record is refused the same way.
void CheckStoredRecord(const std::string& typeName, TStream& stream);

// The same walks over a stored engine record and a stored track collection;
// each gives the number of section records that it stores.
int32_t CheckStoredMusicRecord(TStream& stream);
int32_t CheckStoredTracksRecord(TStream& stream);
