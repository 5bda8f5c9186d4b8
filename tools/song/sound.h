#pragma once
#include "music/synth.h"

#include <cstdint>
#include <vector>

// A synthesised sample in floating point at its own rate, one vector per side; 1.0 is full scale.
struct Sound {
    Sound(int32_t rate, double seconds);

    int32_t Frames() const { return static_cast<int32_t>(Left.size()); }
    double Time(int32_t frame) const { return frame / static_cast<double>(Rate); }

    int32_t Rate;
    std::vector<double> Left;
    std::vector<double> Right;
};

// Adds Source into Target from frame At on (same rate), scaled by Gain; frames past the end are dropped.
void MixInto(Sound& target, const Sound& source, int32_t at, double gain);
// The largest magnitude on either side.
double Peak(const Sound& sound);
// Scales both sides together so that the peak becomes Peak (1.0 is full scale).
void Normalise(Sound& sound, double peak);
// Raised-cosine ramps over the first or last Seconds, so that neither end of a sample clicks.
void FadeIn(Sound& sound, double seconds);
void FadeOut(Sound& sound, double seconds);
// The engine's frame format: both sides rounded to signed 16 bits.
std::vector<TStereoFrame> ToFrames(const Sound& sound);
