#pragma once
#include <cstdint>

// Ties give the first operand.
inline int32_t MinValue(int32_t a, int32_t b)
{
    return a > b ? b : a;
}
inline int32_t MaxValue(int32_t a, int32_t b)
{
    return a < b ? b : a;
}

// The bounds are not compared: when they cross, the upper bound wins.
inline int32_t ClampValue(int32_t x, int32_t lo, int32_t hi)
{
    return MinValue(MaxValue(x, lo), hi);
}

inline void SwapValues(int32_t& a, int32_t& b)
{
    const int32_t t = a;
    a = b;
    b = t;
}
