#pragma once
#include <cstdint>

class TMusic;

// The song's clock: a sixteenth note lasts 120 ms (125 beats a minute), a whole number of the
// sequencer's 10 ms steps, so the engine plays every note exactly on time.
inline constexpr int32_t StepMs = 120;
inline constexpr int32_t StepsPerBar = 16;
inline constexpr int32_t BarMs = StepsPerBar * StepMs;
inline constexpr int32_t SongBars = 32;
inline constexpr int32_t SongMs = SongBars * BarMs;

// The background music's tracks carry this id and form one looping song section.
inline constexpr int32_t SongSectionId = 1;

// The tracks the game addresses: effect notes on track 0, the engine hum on track 1. The music follows.
inline constexpr int32_t EffectsTrack = 0;
inline constexpr int32_t EngineTrack = 1;

// Builds the whole song into a new engine: instruments with their samples, the two effect tracks, the
// music's tracks with their notes, and the section that plays them.
void ComposeSong(TMusic& music);
