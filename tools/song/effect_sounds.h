#pragma once
#include "tools/song/key_sample.h"

// The game's sound effects. It plays the laser as notes 0..5 of octave 5 and the explosions as notes
// 0..5 of octave 6, releasing each at once, so both are short sounds that fade by themselves; the engine
// hum is note 0 of octave 3, held and renewed every third game step with a new volume, pan and detune.
inline constexpr int32_t LaserKey = 62;
inline constexpr int32_t ExplosionKey = 74;
inline constexpr int32_t EngineKey = 36;
// The game detunes the engine by up to 1500/2048 of its rate, about nine and a half semitones.
inline constexpr double EngineDetuneSemitones = 9.6;

KeySample LaserSample();
KeySample ExplosionSample();
KeySample EngineSample();
