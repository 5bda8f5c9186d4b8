#pragma once
#include <cstdint>
#include <ostream>
#include <string>

// A number as part of a test's name, which takes letters, digits and
// underscores only: -5 is Minus5.
inline std::string NumberInName(int64_t value)
{
    return value < 0 ? "Minus" + std::to_string(-value) : std::to_string(value);
}

namespace test_cases {

// A table case that carries its name: the test is named after it and a
// failure prints it. Derive a case from it and give the name first.
struct NamedCase {
    const char* name;
};

inline std::ostream& operator<<(std::ostream& out, const NamedCase& c)
{
    return out << c.name;
}

// Names the instances of a table of cases by the case's own name field.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};

} // namespace test_cases

using test_cases::CaseName;
using test_cases::NamedCase;
