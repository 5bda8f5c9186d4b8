#pragma once
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

// A set over the 256 8-bit character codes.
using TCharSet = std::bitset<256>;

// Only A to Z change.
std::string LowerAscii(std::string s);

TCharSet CharSet(std::initializer_list<char> members);
TCharSet CharRange(char first, char last);

// Reseeds the shared generator from the tick count on every call, also when
// count is 0 or less. An empty alphabet gives '' whatever the count.
std::string RandomString(const std::string& chars, int32_t count);
std::string RandomStringFromSet(const TCharSet& set, int32_t count);

std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText,
                           bool caseSensitive);
std::string DeleteAllText(const std::string& s, const std::string& text, bool caseSensitive);

// Positions count from 1. Negative word numbers count from the end.
void WordPosition(const std::string& s, int32_t n, const TCharSet& delims, int32_t& startPos, int32_t& endPos);
std::string ExtractWordAt(const std::string& s, int32_t n, const TCharSet& delims, bool doTrim);
std::string ExtractFromWord(const std::string& s, int32_t n, const TCharSet& delims, bool doTrim);
