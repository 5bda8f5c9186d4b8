#include "music/format/wave_image.h"

#include "music/format/stream_values.h"

#include <memory>

void WriteWaveImage(TStream& stream, const TWaveData& wave)
{
    WriteValue(stream, wave.SamplesPerSec);
    WriteValue(stream, wave.SampleBits);
    WriteValue(stream, wave.ChannelCount);
    WriteValue(stream, wave.Reserved);
    WriteValue(stream, wave.Length);
}

void ReadWaveImage(TStream& stream, TWaveData& wave)
{
    ReadValueTo(stream, wave.SamplesPerSec);
    ReadValueTo(stream, wave.SampleBits);
    ReadValueTo(stream, wave.ChannelCount);
    ReadValueTo(stream, wave.Reserved);
    ReadValueTo(stream, wave.Length);
}

void WriteWaveFrames(TStream& stream, const TWaveData& wave)
{
    if (wave.Data && wave.Length > 0)
        WriteBlock(stream, wave.Data, TWaveData::FramesToBytes(wave.Length));
}

void ReadWaveFrames(TStream& stream, TWaveData& wave)
{
    wave.Data = nullptr;
    const int64_t bytes = TWaveData::FramesToBytes(wave.Length);
    CheckRemaining(stream, bytes);
    // A stored wave of no frames still has its block, an empty one: it was
    // stored, so it saves back and plays (silence) like any other.
    std::unique_ptr<int16_t[]> frames(new int16_t[static_cast<size_t>(wave.Length) * 2]);
    ReadBlock(stream, frames.get(), bytes);
    wave.Data = frames.release();
}
