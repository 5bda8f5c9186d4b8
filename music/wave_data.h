#pragma once
#include <cstdint>

// A piece of audio: always interleaved signed 16-bit stereo frames, 4 bytes
// each, whatever SampleBits and ChannelCount note.
struct TWaveData {
    uint16_t SamplesPerSec = 0;
    uint8_t SampleBits = 0;
    uint8_t ChannelCount = 0;
    uint8_t Reserved[8] = {};
    int32_t Length = 0;
    int16_t* Data = nullptr;

    static constexpr int32_t BytesPerFrame = 4;

    static int64_t FramesToBytes(int64_t frames) { return frames * BytesPerFrame; }
    // The size of the data block grown by ExtraFrames frames.
    int64_t ByteSize(int64_t extraFrames) const { return (Length + extraFrames) * BytesPerFrame; }
};
