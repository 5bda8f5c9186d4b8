#pragma once
#include "tools/song/key_sample.h"

// The song's pitched instruments, one sample each, recorded at their key. Each key lies within an octave
// of every note its part plays, and the sample keeps its partials low enough for the highest of them.
inline constexpr int32_t BassKey = 48;
inline constexpr int32_t PadKey = 60;
inline constexpr int32_t ArpKey = 74;
inline constexpr int32_t BellKey = 79;

KeySample BassSample();
// Held notes loop the pad for as long as they last.
KeySample PadSample();
KeySample ArpSample();
KeySample BellSample();
