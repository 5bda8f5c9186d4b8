/*
 * Copies each of a TStrings' lines, in order, into a vector that tests can compare.
 */
#pragma once
#include "platform/lcl/string_lines.h"

#include <string>
#include <vector>

inline std::vector<std::string> LinesOf(const TStrings& strings)
{
    std::vector<std::string> lines;
    for (int i = 0; i < strings.Count(); ++i)
        lines.push_back(strings.Strings(i));
    return lines;
}
