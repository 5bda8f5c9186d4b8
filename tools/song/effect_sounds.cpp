#include "tools/song/effect_sounds.h"

#include "tools/song/dsp.h"

#include <cmath>

namespace {

// The laser's notes lie up to three semitones above its key.
constexpr double kLaserShift = 3;

// The hum repeats every quarter of a second; it fades in over its first 20 ms so that each renewal
// starts without a click while the previous note is damped away.
constexpr double kEngineLoopSeconds = 0.25;
constexpr double kEngineFadeSeconds = 0.02;

} // namespace

KeySample LaserSample()
{
    Sound sound(StoredRate, 0.14);
    const double limit = ToneLimit(kLaserShift);
    // A bright buzz that drops from about 1.8 kHz to 300 Hz: the classic "pew".
    const auto sweep = [](double t) { return 280 + 1500 * Decay(t, 0.028); };
    const auto buzz = [](int32_t k, double t) {
        const double odd = (k % 2 == 1) ? 1.0 : 0.3;
        return odd / k * Decay(t, 0.045) * Decay(t * k, 0.5);
    };
    AddHarmonics(sound.Left, sound.Rate, limit, 11, sweep, buzz);
    // The right side runs a hair higher, which spreads the shot across the stereo field.
    AddHarmonics(
        sound.Right, sound.Rate, limit, 12, [&](double t) { return sweep(t) * 1.012; }, buzz);
    // A fifth above, fainter, gives the zap its edge.
    const auto fifth = [&](double t) { return sweep(t) * 1.5; };
    const auto faint = [&](int32_t k, double t) { return 0.35 * buzz(k, t); };
    AddHarmonics(sound.Left, sound.Rate, limit, 13, fifth, faint);
    AddHarmonics(sound.Right, sound.Rate, limit, 14, fifth, faint);
    FadeIn(sound, 0.0015);
    FadeOut(sound, 0.03);
    Normalise(sound, 0.85);
    return {LaserKey, sound};
}

KeySample ExplosionSample()
{
    Sound sound(StoredRate, 0.6);
    Noise left(21), right(22), body(23), sparks(24);
    Biquad leftBurst = Biquad::LowPass(sound.Rate, 4000), rightBurst = leftBurst;
    Biquad rumble = Biquad::LowPass(sound.Rate, 170, 0.9);
    Biquad crackle = Biquad::HighPass(sound.Rate, 1500);
    double boomPhase = 0;
    double spark = 0;
    for (int32_t frame = 0; frame < sound.Frames(); ++frame) {
        const double t = sound.Time(frame);
        if (frame % 16 == 0) {
            // The blast starts bright and closes down to a dull roar.
            const Biquad shape = Biquad::LowPass(sound.Rate, 220 + 4200 * Decay(t, 0.08));
            leftBurst.Retune(shape);
            rightBurst.Retune(shape);
        }
        const double burst = Decay(t, 0.15);
        const double roar = 2.2 * rumble.Process(body.Next()) * Decay(t, 0.3);
        boomPhase += TwoPi * (38 + 95 * Decay(t, 0.05)) / sound.Rate;
        const double boom = 0.8 * std::sin(boomPhase) * Decay(t, 0.2);
        // Sparse crackles in the first part of the blast.
        if (sparks.Unit() < 0.004 * Decay(t, 0.2))
            spark = sparks.Next();
        spark *= 0.995;
        const double crack = 0.5 * crackle.Process(spark * sparks.Next());
        const double shared = roar + boom;
        sound.Left[frame] = Saturate(leftBurst.Process(left.Next()) * burst + shared + crack, 1.4);
        sound.Right[frame] = Saturate(rightBurst.Process(right.Next()) * burst + shared - crack, 1.4);
    }
    FadeIn(sound, 0.001);
    FadeOut(sound, 0.2);
    // Leaves room for the music, the hum and the laser that may sound with it.
    Normalise(sound, 0.6);
    return {ExplosionKey, sound};
}

KeySample EngineSample()
{
    const int32_t fade = static_cast<int32_t>(kEngineFadeSeconds * StoredRate);
    const int32_t loop = static_cast<int32_t>(kEngineLoopSeconds * StoredRate);
    Sound sound(StoredRate, (2.0 * fade + loop) / StoredRate);
    const double limit = ToneLimit(EngineDetuneSemitones);
    // Everything below lies on the loop's frequency grid, so the loop repeats without a seam.
    const double fundamental = GridFrequency(KeyFrequency(EngineKey), kEngineLoopSeconds);
    Noise phases(31);
    for (int32_t k = 1; k * fundamental < limit; ++k) {
        const double f = k * fundamental;
        const double level = std::pow(k, -0.9) / (1 + std::pow(f / 420, 2)) * (k == 2 ? 1.4 : 1.0);
        const double phase = TwoPi * phases.Unit();
        AddSine(sound.Left, sound.Rate, f, level, phase);
        AddSine(sound.Right, sound.Rate, f, level, phase + 0.3 * (k - 1));
    }
    // A faint turbine whine: a few close partials that shimmer against each other.
    for (const double whine : {1000.0, 1012.0, 1028.0}) {
        const double f = GridFrequency(whine, kEngineLoopSeconds);
        AddSine(sound.Left, sound.Rate, f, 0.018, TwoPi * phases.Unit());
        AddSine(sound.Right, sound.Rate, f, 0.018, TwoPi * phases.Unit());
    }
    // Rushing air: every grid frequency from 120 Hz up at a random phase, centred on 500 Hz, which is
    // noise that repeats with the loop.
    for (double f = GridFrequency(120, kEngineLoopSeconds); f < limit; f += 1 / kEngineLoopSeconds) {
        const double level = 0.018 / (1 + std::pow(std::log2(f / 500), 2));
        AddSine(sound.Left, sound.Rate, f, level, TwoPi * phases.Unit());
        AddSine(sound.Right, sound.Rate, f, level, TwoPi * phases.Unit());
    }
    FadeIn(sound, kEngineFadeSeconds);
    FadeOut(sound, kEngineFadeSeconds);
    // The game's volume reaches three times unity at full speed, so the hum is stored quietly.
    Normalise(sound, 0.11);
    return {EngineKey, sound, 1, fade, fade + loop};
}
