/*
 * Helpers over a Sound's two floating-point sides: mixing one sound into another, measuring and
 * setting the peak, raised-cosine fades at either end, and rounding to the engine's 16-bit frames.
 * The sample builders call them in order, shaping then fading then normalising, and ToFrames comes
 * last, clamping anything beyond full scale.
 */
#include "tools/song/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The frame count rounds rate times seconds; at 44100 Hz, 0.5 s gives 22050 frames a side, all
// zero.
Sound::Sound(int32_t rate, double seconds)
    : Rate(rate), Left(static_cast<size_t>(std::lround(rate * seconds))), Right(Left.size())
{
}

void MixInto(Sound& target, const Sound& source, int32_t at, double gain)
{
    for (int32_t frame = 0; frame < source.Frames() && at + frame < target.Frames(); ++frame) {
        // A negative At drops the source frames that would land before the target's start.
        if (at + frame < 0)
            continue;
        target.Left[at + frame] += source.Left[frame] * gain;
        target.Right[at + frame] += source.Right[frame] * gain;
    }
}

double Peak(const Sound& sound)
{
    double peak = 0;
    for (int32_t frame = 0; frame < sound.Frames(); ++frame)
        peak = std::max({peak, std::abs(sound.Left[frame]), std::abs(sound.Right[frame])});
    return peak;
}

void Normalise(Sound& sound, double peak)
{
    const double current = Peak(sound);
    // A silent sound is left as it is rather than dividing by zero.
    if (current <= 0)
        return;
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        sound.Left[frame] *= peak / current;
        sound.Right[frame] *= peak / current;
    }
}

namespace {

double Ramp(int32_t index, int32_t length)
{
    // Rises from 0 at index 0 towards 1 at Length; halfway it is 0.5.
    return 0.5 - 0.5 * std::cos(std::numbers::pi * index / length);
}

} // namespace

void FadeIn(Sound& sound, double seconds)
{
    // Clamped to the sound's length, so a fade longer than the sound ramps all of it.
    const int32_t length = std::min(sound.Frames(), static_cast<int32_t>(std::lround(seconds * sound.Rate)));
    for (int32_t frame = 0; frame < length; ++frame) {
        sound.Left[frame] *= Ramp(frame, length);
        sound.Right[frame] *= Ramp(frame, length);
    }
}

void FadeOut(Sound& sound, double seconds)
{
    const int32_t length = std::min(sound.Frames(), static_cast<int32_t>(std::lround(seconds * sound.Rate)));
    for (int32_t index = 0; index < length; ++index) {
        // Index 0 is the last frame, scaled by 0, so the sound ends in silence.
        const int32_t frame = sound.Frames() - 1 - index;
        sound.Left[frame] *= Ramp(index, length);
        sound.Right[frame] *= Ramp(index, length);
    }
}

std::vector<TStereoFrame> ToFrames(const Sound& sound)
{
    const auto sample = [](double value) {
        // Rounds first, then clamps, so 1.2 becomes MaxSample rather than wrapping.
        const double scaled = std::nearbyint(value * MaxSample);
        return static_cast<int16_t>(std::clamp(scaled, double{MinSample}, double{MaxSample}));
    };
    std::vector<TStereoFrame> frames(static_cast<size_t>(sound.Frames()));
    for (int32_t frame = 0; frame < sound.Frames(); ++frame)
        frames[frame] = {sample(sound.Left[frame]), sample(sound.Right[frame])};
    return frames;
}
