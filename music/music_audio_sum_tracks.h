#pragma once
#include "music/synth.h"

#include <cstdint>

// The mixer gathers every track's synthesiser and then the master synthesiser.
inline constexpr int32_t MixTableSize = 1024;
// Tracks from this index on are rendered but not heard: the table is full.
inline constexpr int32_t MaxMixedTracks = MixTableSize - 1;

// Sums frame f of each entry's Output, scales the sums by the master volume
// and pan, clamps to 16 bits and writes Buffer by channel mode: 0 stereo,
// 1 sides swapped, any other value the mean on both sides. Entries beyond
// MixTableSize are not summed.
void MixSynths(const TSynth* const* entries, int32_t count, const TSynthParams& master, int32_t channelMode,
               TStereoFrame* buffer, int32_t frames);
