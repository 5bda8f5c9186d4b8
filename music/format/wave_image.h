#pragma once
#include "music/wave_data.h"

#include <cstdint>

class TStream;

inline constexpr int32_t WaveImageSize = 16;

// The 16-byte stored image of a wave's descriptor; Data is not part of it.
void WriteWaveImage(TStream& stream, const TWaveData& wave);
void ReadWaveImage(TStream& stream, TWaveData& wave);

// Length x 4 bytes of frames; none when the wave has no data.
void WriteWaveFrames(TStream& stream, const TWaveData& wave);
// Reads the wave's Length frames into a new block and gives it to the wave
// (an empty block for Length 0, so the wave still has data). A negative Length, or one beyond the end of the
// stream, throws EFormatError before anything is allocated; on any failure
// the wave is left without data.
void ReadWaveFrames(TStream& stream, TWaveData& wave);
