#pragma once
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

inline constexpr double TwoPi = 2 * std::numbers::pi;

// Repeatable white noise in -1..1 for a seed, so that every run writes the same song.
class Noise {
public:
    explicit Noise(uint32_t seed);
    double Next();
    // Uniform in 0..1.
    double Unit();

private:
    uint32_t state_;
};

// A second-order filter section (the usual audio-cookbook forms), run one sample at a time.
class Biquad {
public:
    static Biquad LowPass(double rate, double cutoff, double q = 0.7071);
    static Biquad HighPass(double rate, double cutoff, double q = 0.7071);
    static Biquad BandPass(double rate, double centre, double q);

    double Process(double input);
    // Keeps the filter's state, so that a cutoff can move while a sound plays.
    void Retune(const Biquad& shape);

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// exp(-Time / Tau): the usual decay of a struck or plucked sound.
double Decay(double time, double tau);

// The nearest frequency that repeats exactly in Seconds, for loops without a seam.
double GridFrequency(double frequency, double seconds);

// The frequency of a note: key 69 is 440 Hz, twelve keys an octave.
double KeyFrequency(int32_t key);

// How much of a partial at Frequency stays below Limit: 1 well below it, fading to 0 at it, so that a
// sweeping partial never steps in or out audibly and nothing passes the output's Nyquist frequency.
double BandWeight(double frequency, double limit);

// Adds harmonics 1, 2, 3, ... of a fundamental that may move with time; Amplitude(k, t) gives each
// harmonic's level. Harmonics start at repeatable random phases (from Seed) so that the sum has no
// spiky peaks, and each stays below Limit by BandWeight.
void AddHarmonics(std::vector<double>& out, double rate, double limit, uint32_t seed,
                  const std::function<double(double t)>& fundamental,
                  const std::function<double(int32_t k, double t)>& amplitude);

// Adds Amplitude * sin(2 pi Frequency t + Phase) over the whole buffer; with a GridFrequency the
// result repeats exactly.
void AddSine(std::vector<double>& out, double rate, double frequency, double amplitude, double phase);

// A gentle saturation that keeps 0 at 0 and Peak at Peak: loud parts get denser without clipping.
double Saturate(double value, double drive);
