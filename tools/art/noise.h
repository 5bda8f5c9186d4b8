#pragma once

// Smooth value noise in 0..1, repeatable for a seed; octaves add finer detail at half the weight.
double ValueNoise(double x, double y, unsigned seed);
double FractalNoise(double x, double y, unsigned seed, int octaves);

// A repeatable pseudo-random number in 0..1 for an index and a seed.
double HashUnit(unsigned index, unsigned seed);
