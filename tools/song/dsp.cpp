/*
 * Building blocks for the song's sounds: seeded xorshift noise, cookbook biquads run one sample at
 * a time, and helpers that add sines or whole harmonic series into a buffer, shape decays, snap
 * frequencies to a loop grid and saturate. Filters come from a factory and can later take another
 * filter's coefficients with Retune, which keeps their history; AddHarmonics draws its start
 * phases from Noise and fades each partial with BandWeight.
 */
#include "tools/song/dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The seed is mixed by a multiply-add; a zero state is replaced by 1, because xorshift maps zero
// to zero forever.
Noise::Noise(uint32_t seed) : state_(seed * 2654435761U + 0x9E3779B9U)
{
    if (state_ == 0)
        state_ = 1;
}

double Noise::Unit()
{
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The top 24 bits over 2^24 give 0 up to just under 1, never 1 itself.
    return (state_ >> 8) / double(1U << 24);
}

double Noise::Next()
{
    return Unit() * 2 - 1;
}

namespace {

struct Coefficients {
    double w, cosw, alpha;
};

Coefficients Prepare(double rate, double frequency, double q)
{
    // w is the frequency in radians per sample: 4000 Hz at a rate of 16000 gives pi/2, with cos 0.
    const double w = 2 * std::numbers::pi * frequency / rate;
    return {w, std::cos(w), std::sin(w) / (2 * q)};
}

} // namespace

Biquad Biquad::LowPass(double rate, double cutoff, double q)
{
    const auto [w, cosw, alpha] = Prepare(rate, cutoff, q);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 - cosw) / 2 / a0;
    f.b1_ = (1 - cosw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * cosw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::HighPass(double rate, double cutoff, double q)
{
    const auto [w, cosw, alpha] = Prepare(rate, cutoff, q);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = (1 + cosw) / 2 / a0;
    f.b1_ = -(1 + cosw) / a0;
    f.b2_ = f.b0_;
    f.a1_ = -2 * cosw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::BandPass(double rate, double centre, double q)
{
    const auto [w, cosw, alpha] = Prepare(rate, centre, q);
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0_ = alpha / a0;
    f.b1_ = 0;
    f.b2_ = -alpha / a0;
    f.a1_ = -2 * cosw / a0;
    f.a2_ = (1 - alpha) / a0;
    return f;
}

double Biquad::Process(double input)
{
    // Direct form I: the previous inputs and outputs shift along only after this output has used
    // them.
    const double output = b0_ * input + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = input;
    y2_ = y1_;
    y1_ = output;
    return output;
}

void Biquad::Retune(const Biquad& shape)
{
    b0_ = shape.b0_;
    b1_ = shape.b1_;
    b2_ = shape.b2_;
    a1_ = shape.a1_;
    a2_ = shape.a2_;
}

double Decay(double time, double tau)
{
    return std::exp(-time / tau);
}

double GridFrequency(double frequency, double seconds)
{
    // Rounds to whole cycles per loop, at least one: 65.4 Hz over 0.25 s is 16.35 cycles, so 16
    // cycles, or 64 Hz.
    return std::max(1.0, std::round(frequency * seconds)) / seconds;
}

double KeyFrequency(int32_t key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double BandWeight(double frequency, double limit)
{
    // Smoothstep over the top 15% of the band: with limit 4000, anything up to 3400 gets 1, and
    // 3700 gives x 0.5 and weight 0.5.
    const double fade = 0.15 * limit;
    if (frequency >= limit)
        return 0;
    if (frequency <= limit - fade)
        return 1;
    const double x = (limit - frequency) / fade;
    return x * x * (3 - 2 * x);
}

void AddHarmonics(std::vector<double>& out, double rate, double limit, uint32_t seed,
                  const std::function<double(double t)>& fundamental,
                  const std::function<double(int32_t k, double t)>& amplitude)
{
    Noise phases(seed);
    std::vector<double> phase;
    const auto frames = static_cast<int32_t>(out.size());
    for (int32_t frame = 0; frame < frames; ++frame) {
        const double t = frame / rate;
        const double f = fundamental(t);
        for (int32_t k = 1; k * f < limit; ++k) {
            // Phases are drawn the first time a harmonic fits, so the seed's sequence follows how
            // high the sweep reaches.
            while (static_cast<int32_t>(phase.size()) < k)
                phase.push_back(2 * std::numbers::pi * phases.Unit());
            const double weight = BandWeight(k * f, limit);
            if (weight > 0)
                out[frame] += weight * amplitude(k, t) * std::sin(phase[k - 1]);
        }
        // Every harmonic's phase runs on, heard or not, so that one sweeping back in stays continuous.
        for (size_t k = 1; k <= phase.size(); ++k)
            phase[k - 1] += 2 * std::numbers::pi * static_cast<double>(k) * f / rate;
    }
}

void AddSine(std::vector<double>& out, double rate, double frequency, double amplitude, double phase)
{
    const double step = 2 * std::numbers::pi * frequency / rate;
    for (size_t frame = 0; frame < out.size(); ++frame)
        out[frame] += amplitude * std::sin(step * static_cast<double>(frame) + phase);
}

double Saturate(double value, double drive)
{
    // Dividing by tanh(drive) maps 1 to 1 and -1 to -1.
    return std::tanh(value * drive) / std::tanh(drive);
}
