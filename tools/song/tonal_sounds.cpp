#include "tools/song/tonal_sounds.h"

#include "tools/song/dsp.h"

#include <cmath>

namespace {

// How far the parts' notes rise above their keys.
constexpr double kBassShift = 9;
constexpr double kPadShift = 5;
constexpr double kBellShift = 5;
constexpr double kArpShift = 7;

constexpr double kPadAttackSeconds = 0.25;
constexpr double kPadLoopSeconds = 0.5;

// The gain of a gentle low-pass at Cutoff for a partial at Frequency.
double Rolloff(double frequency, double cutoff, double order)
{
    return 1 / std::sqrt(1 + std::pow(frequency / cutoff, order));
}

} // namespace

KeySample BassSample()
{
    Sound sound(StoredRate, 0.5);
    const double f0 = KeyFrequency(BassKey);
    // A plucked saw whose brightness closes quickly, over a round sine at its fundamental.
    AddHarmonics(
        sound.Left, sound.Rate, ToneLimit(kBassShift), 81, [=](double) { return f0; },
        [=](int32_t k, double t) {
            const double pluck = Rolloff(k * f0, 260 + 1700 * Decay(t, 0.05), 4);
            return (1.0 / k) * pluck * Decay(t, 0.4);
        });
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        const double t = sound.Time(frame);
        sound.Left[frame] = Saturate(sound.Left[frame] + 0.55 * std::sin(TwoPi * f0 * t) * Decay(t, 0.45), 1.2);
        sound.Right[frame] = sound.Left[frame];
    }
    FadeIn(sound, 0.002);
    FadeOut(sound, 0.12);
    Normalise(sound, 0.9);
    return {BassKey, sound};
}

KeySample PadSample()
{
    const int32_t attack = static_cast<int32_t>(kPadAttackSeconds * StoredRate);
    const int32_t loop = static_cast<int32_t>(kPadLoopSeconds * StoredRate);
    Sound sound(StoredRate, kPadAttackSeconds + kPadLoopSeconds);
    const double limit = ToneLimit(kPadShift);
    const double step = 1 / kPadLoopSeconds;
    const double centre = GridFrequency(KeyFrequency(PadKey), kPadLoopSeconds);
    // Three saws a few hertz apart on each side, detuned differently left and right: a slow chorus that
    // fills the stereo field. All of them lie on the loop's grid, so the loop has no seam.
    const double left[] = {centre, centre - step, centre + 2 * step};
    const double right[] = {centre, centre + step, centre - 2 * step};
    Noise phases(91);
    for (int side = 0; side < 2; ++side) {
        auto& out = side == 0 ? sound.Left : sound.Right;
        for (const double f : side == 0 ? left : right) {
            for (int32_t k = 1; k * f < limit; ++k) {
                const double level = BandWeight(k * f, limit) / k * Rolloff(k * f, 1100, 2) / 3;
                AddSine(out, sound.Rate, k * f, level, TwoPi * phases.Unit());
            }
        }
    }
    FadeIn(sound, kPadAttackSeconds);
    Normalise(sound, 0.9);
    return {PadKey, sound, 2, attack, attack + loop};
}

KeySample ArpSample()
{
    Sound sound(StoredRate, 0.3);
    const double f0 = KeyFrequency(ArpKey);
    const auto pluck = [=](int32_t k, double t) {
        const double hollow = k % 2 == 1 ? 1.0 : 0.5;
        return hollow / k * Rolloff(k * f0, 900 + 3500 * Decay(t, 0.04), 2) * Decay(t, 0.09);
    };
    AddHarmonics(
        sound.Left, sound.Rate, ToneLimit(kArpShift), 101, [=](double) { return f0; }, pluck);
    AddHarmonics(
        sound.Right, sound.Rate, ToneLimit(kArpShift), 102, [=](double) { return f0; }, pluck);
    FadeIn(sound, 0.001);
    FadeOut(sound, 0.08);
    Normalise(sound, 0.9);
    return {ArpKey, sound};
}

KeySample BellSample()
{
    Sound sound(StoredRate, 0.7);
    const double f0 = KeyFrequency(BellKey);
    // A soft electric bell: the upper partials ring out first; a slow vibrato wakes up as the note holds.
    const auto pitch = [=](double t) {
        const double depth = 0.004 * std::min(1.0, std::max(0.0, (t - 0.2) / 0.3));
        return f0 * (1 + depth * std::sin(TwoPi * 5.2 * t));
    };
    const auto ring = [](int32_t k, double t) {
        constexpr double kLevel[] = {1.0, 0.45, 0.22, 0.12};
        constexpr double kTau[] = {0.7, 0.3, 0.15, 0.08};
        return k <= 4 ? kLevel[k - 1] * Decay(t, kTau[k - 1]) : 0.0;
    };
    AddHarmonics(sound.Left, sound.Rate, ToneLimit(kBellShift), 111, pitch, ring);
    AddHarmonics(sound.Right, sound.Rate, ToneLimit(kBellShift), 112, pitch, ring);
    FadeIn(sound, 0.002);
    FadeOut(sound, 0.2);
    Normalise(sound, 0.9);
    return {BellKey, sound};
}
