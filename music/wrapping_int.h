#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The synthesiser's 32-bit arithmetic wraps on overflow (two's complement)
// instead of being undefined: values read from a music file can be anything,
// and a wrapped result stays harmless and the same on every compiler.
inline int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t WrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncating division that cannot trap: the one overflowing quotient,
// INT32_MIN div -1, wraps back to INT32_MIN.
inline int32_t WrapDiv(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<int64_t>(a) / b);
}

inline int32_t WrapMod(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<int64_t>(a) % b);
}

// Round to nearest with halves to even, keeping the low 32 bits of the
// integer however large it is. Infinite and not a number give 0.
inline int32_t RoundLow32(double x)
{
    constexpr double TwoTo32 = 4294967296.0;
    const double r = std::nearbyint(x);
    if (!std::isfinite(r)) {
        return 0;
    }
    // fmod is exact: the remainder is the integer's low bits, with its sign.
    double low = std::fmod(r, TwoTo32);
    if (low < 0) {
        low += TwoTo32;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(low));
}

// The nearest 32-bit value, for results whose true value a wrap would turn
// into one of another sign or size.
inline int32_t SaturateToInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
