#pragma once
#include <array>
#include <cstdint>
#include <string>

// A music file starts with this signature and the type name of the object it
// holds, padded with zero bytes to 32 bytes.
inline constexpr char FileSignature[] = "Quibrantelox ";
inline constexpr int32_t FileHeaderSize = 32;

using TFileHeader = std::array<uint8_t, FileHeaderSize>;

// The header for an object of this type; a text longer than the header is cut.
TFileHeader MakeFileHeader(const std::string& typeName);
// The header's bytes up to its first zero byte (all 32 when it has none)
// equal the signature and the type name, case and length included.
bool FileHeaderMatches(const TFileHeader& header, const std::string& typeName);
