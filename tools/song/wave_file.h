#pragma once
#include "music/synth.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes 16-bit stereo frames as a PCM WAV file, for listening to and measuring what the engine plays.
// Returns false when the file cannot be written.
bool WriteWaveFile(const std::string& fileName, int32_t rate, const std::vector<TStereoFrame>& frames);
