#pragma once
#include "music/synth.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Writes 16-bit stereo frames as a PCM WAV file as they come, for listening to and measuring what the engine
// plays. Frames gather in a fixed block that is written whole when full; Close writes the rest and puts the
// data's size into the header. Its memory does not grow with the length of what it writes.
class TWaveFileWriter {
public:
    TWaveFileWriter() = default;
    TWaveFileWriter(const TWaveFileWriter&) = delete;
    TWaveFileWriter& operator=(const TWaveFileWriter&) = delete;
    ~TWaveFileWriter();

    // False when the file cannot be created.
    bool Open(const std::string& fileName, int32_t rate);
    void Write(const TStereoFrame* frames, int32_t count);
    // False when some part of the file could not be written.
    bool Close();

private:
    bool Flush();

    static constexpr int32_t BlockFrames = 16384;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int32_t rate_ = 0;
    uint64_t dataBytes_ = 0;
    int32_t blockCount_ = 0;
    TStereoFrame block_[BlockFrames];
};
