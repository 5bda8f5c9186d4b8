#pragma once
#include "tools/song/key_sample.h"

// The song's pitched instruments, one sample each, recorded at their key. Each key lies at or near the
// top of the notes its part plays, since a note above the key raises every partial with it.
inline constexpr int32_t BassKey = 48;
inline constexpr int32_t PadKey = 60;
inline constexpr int32_t ArpKey = 81;
inline constexpr int32_t BellKey = 79;

KeySample BassSample();
// Held notes loop the pad for as long as they last.
KeySample PadSample();
KeySample ArpSample();
KeySample BellSample();
