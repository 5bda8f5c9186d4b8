#pragma once
#include "music/music.h"
#include "platform/lcl/memory_stream.h"

#include <memory>
#include <string>

// Songs and stored bytes shared by the tests of the music file.

// An object's record as SaveToStream writes it.
std::string RecordOf(TMusicObject& object);
// The 32-byte song header followed by the engine's record.
std::string SongFileOf(TMusic& music);
// A memory stream holding Bytes, standing at its start.
std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes);

std::unique_ptr<TMusic> NewEngine();
// A small song that sets every stored field, reserved bytes included: two
// instruments with short samples, two tuning systems, two tracks with events
// (one of them recorded audio) and two section records. Its names are found
// in its file by the tests: "Small song", "InstA", "InstB", "SysA", "TrackA".
std::unique_ptr<TMusic> NewSmallSong();

// Offset of the first occurrence of Text in Bytes; fails the test when absent.
size_t OffsetOf(const std::string& bytes, const std::string& text);
int32_t Int32At(const std::string& bytes, size_t offset);
void PutInt32(std::string& bytes, size_t offset, int32_t value);
