/*
 * Integer hashing gives repeatable pseudo-random values for lattice points and for indices.
 * ValueNoise blends the four lattice values around a point, and FractalNoise sums octaves of it.
 * Nothing is stored, so the same arguments always give the same result.
 */
#include "tools/art/noise.h"

#include <cmath>
#include <cstdint>

namespace {

uint32_t Mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

double Lattice(int x, int y, unsigned seed)
{
    const uint32_t h = Mix(static_cast<uint32_t>(x) * 0x9E3779B1U ^ Mix(static_cast<uint32_t>(y) + seed * 0x85EBCA77U));
    // The low 24 bits are divided by their maximum, giving 0 to 1 inclusive.
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

double Smooth(double t)
{
    // This curve has zero slope at 0 and 1, so the noise has no creases at cell edges. For
    // example, t of 0.25 gives 0.15625.
    return t * t * (3 - 2 * t);
}

} // namespace

double HashUnit(unsigned index, unsigned seed)
{
    return (Mix(index * 0x27D4EB2DU ^ Mix(seed + 0x165667B1U)) & 0xFFFFFF) / double(0xFFFFFF);
}

double ValueNoise(double x, double y, unsigned seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const double tx = Smooth(x - fx);
    const double ty = Smooth(y - fy);
    const double top = Lattice(ix, iy, seed) * (1 - tx) + Lattice(ix + 1, iy, seed) * tx;
    const double bottom = Lattice(ix, iy + 1, seed) * (1 - tx) + Lattice(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Each octave shifts the seed by 101, multiplies the frequency by 2.03 and halves the weight.
// Dividing by the sum of the weights keeps the result in 0 to 1; for three octaves that sum is
// 1.75.
double FractalNoise(double x, double y, unsigned seed, int octaves)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(x, y, seed + o * 101) * weight;
        total += weight;
        x *= 2.03;
        y *= 2.03;
        weight *= 0.5;
    }
    return sum / total;
}
