#pragma once
#include <cstdint>
#include <string>

// A number as part of a test's name, which takes letters, digits and
// underscores only: -5 is Minus5.
inline std::string NumberInName(int64_t value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}
