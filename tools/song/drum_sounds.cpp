#include "tools/song/drum_sounds.h"

#include "tools/song/dsp.h"

#include <algorithm>
#include <cmath>

namespace {

// The closed hat is stored at twice the usual rate: at 44.1 kHz it keeps its sizzle, and at 8 kHz what
// folds back is noise again. The longer open hat keeps the usual rate, to keep the file small.
constexpr int32_t kClosedHatRate = 2 * StoredRate;

Sound Hat(int32_t rate, double seconds, double tau, uint32_t seed)
{
    Sound sound(rate, seconds);
    Noise left(seed), right(seed + 1);
    Biquad leftLow = Biquad::HighPass(sound.Rate, 2600), leftHigh = Biquad::HighPass(sound.Rate, 5000);
    Biquad rightLow = leftLow, rightHigh = leftHigh;
    Biquad leftTop = Biquad::LowPass(sound.Rate, std::min(11000.0, 0.45 * rate)), rightTop = leftTop;
    // Square partials at odd ratios give the metallic ring of a cymbal.
    constexpr double kRing[] = {2150, 2905, 3310, 3820, 4470, 5300};
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        const double t = sound.Time(frame);
        double ring = 0;
        for (const double f : kRing)
            ring += std::sin(TwoPi * f * t) > 0 ? 0.05 : -0.05;
        const double envelope = Decay(t, tau);
        const double l = leftHigh.Process(leftLow.Process(left.Next() + ring));
        const double r = rightHigh.Process(rightLow.Process(right.Next() + ring));
        sound.Left[frame] = leftTop.Process(l) * envelope;
        sound.Right[frame] = rightTop.Process(r) * envelope;
    }
    FadeIn(sound, 0.0005);
    FadeOut(sound, seconds * 0.3);
    return sound;
}

} // namespace

KeySample KickSample()
{
    Sound sound(StoredRate, 0.32);
    Noise click(41);
    Biquad clickFilter = Biquad::LowPass(sound.Rate, 2500);
    double phase = 0;
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        const double t = sound.Time(frame);
        // The pitch falls from about 160 Hz to 48 Hz in the first few tens of milliseconds.
        phase += TwoPi * (48 + 110 * Decay(t, 0.028)) / sound.Rate;
        const double body = (std::sin(phase) + 0.15 * std::sin(2 * phase)) * Decay(t, 0.16);
        const double attack = clickFilter.Process(click.Next()) * Decay(t, 0.003) * 0.6;
        sound.Left[frame] = sound.Right[frame] = Saturate(body + attack, 1.8);
    }
    FadeIn(sound, 0.0008);
    FadeOut(sound, 0.08);
    Normalise(sound, 0.92);
    return {KickKey, sound};
}

KeySample SnareSample()
{
    Sound sound(StoredRate, 0.22);
    Noise left(51), right(52);
    Biquad leftLow = Biquad::HighPass(sound.Rate, 900), rightLow = leftLow;
    Biquad leftHigh = Biquad::LowPass(sound.Rate, 7000), rightHigh = leftHigh;
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        const double t = sound.Time(frame);
        const double shell = (0.6 * std::sin(TwoPi * 185 * t) + 0.35 * std::sin(TwoPi * 330 * t)) * Decay(t, 0.045);
        const double wires = Decay(t, 0.07);
        sound.Left[frame] = Saturate(shell + 0.9 * leftHigh.Process(leftLow.Process(left.Next())) * wires, 1.3);
        sound.Right[frame] = Saturate(shell + 0.9 * rightHigh.Process(rightLow.Process(right.Next())) * wires, 1.3);
    }
    FadeIn(sound, 0.0008);
    FadeOut(sound, 0.06);
    Normalise(sound, 0.9);
    return {SnareKey, sound};
}

KeySample ClosedHatSample()
{
    Sound sound = Hat(kClosedHatRate, 0.07, 0.018, 61);
    Normalise(sound, 0.8);
    return {ClosedHatKey, sound};
}

KeySample OpenHatSample()
{
    Sound sound = Hat(StoredRate, 0.25, 0.08, 71);
    Normalise(sound, 0.8);
    return {OpenHatKey, sound};
}
