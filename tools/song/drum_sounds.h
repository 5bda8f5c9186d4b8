#pragma once
#include "tools/song/key_sample.h"

// The drum kit, one sound per key; each note plays its key at its own pitch and fades by itself.
inline constexpr int32_t KickKey = 36;
inline constexpr int32_t SnareKey = 38;
inline constexpr int32_t ClosedHatKey = 42;
inline constexpr int32_t OpenHatKey = 46;

KeySample KickSample();
KeySample SnareSample();
KeySample ClosedHatSample();
KeySample OpenHatSample();
