/*
 * Builds and compares the 32-byte headers made of the signature and the type name.
 */
#include "music/format/file_header.h"

#include <algorithm>

TFileHeader MakeFileHeader(const std::string& typeName)
{
    const std::string text = FileSignature + typeName;
    TFileHeader header{};
    // Bytes past the text stay zero because the header was value-initialised.
    std::copy_n(text.begin(), std::min<size_t>(text.size(), header.size()), header.begin());
    return header;
}

bool FileHeaderMatches(const TFileHeader& header, const std::string& typeName)
{
    // The compared text ends at the first zero byte, so padding is never part of the name.
    const auto end = std::find(header.begin(), header.end(), 0);
    return std::string(header.begin(), end) == FileSignature + typeName;
}
