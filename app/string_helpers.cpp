/*
 * String helpers over 8-bit text: character sets tested by unsigned code, random strings from the
 * shared generator, repeated replacement, and word lookup by 1-based positions. WordPosition runs
 * ForwardWordPosition on the string, or on its reverse for negative word numbers, and mirrors the
 * result; ExtractWordAt and ExtractFromWord cut text from those positions.
 */
#include "app/string_helpers.h"

#include "app/random.h"
#include "app/value_helpers.h"

#include <algorithm>

namespace {

bool IsMember(const TCharSet& set, char c)
{
    return set.test(static_cast<unsigned char>(c));
}

std::string Trimmed(const std::string& s)
{
    // Every code up to 32, the space and the control characters, counts as blank.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && blank(s[first]))
        ++first;
    while (last > first && blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// Counts the N-th word from the start (N >= 0); positions from 1. N is 64
// bits wide so that word -2147483648 from the end can be counted forward.
void ForwardWordPosition(const std::string& s, int64_t n, const TCharSet& delims, int32_t& startPos, int32_t& endPos)
{
    const int32_t length = static_cast<int32_t>(s.size());
    auto at = [&](int32_t pos) { return s[static_cast<std::size_t>(pos - 1)]; };
    startPos = 1;
    int64_t k = n;
    bool found = false;
    while (startPos <= length) {
        // Each delimiter ends a word, and so does the last character, so "a,,b" has three words
        // with the second one empty; n = 0 never reaches k == 0 and finds nothing.
        if (IsMember(delims, at(startPos)) || startPos == length) {
            --k;
            if (k == 0) {
                found = true;
                break;
            }
        }
        ++startPos;
    }
    if (!found) {
        // When the word is not found, the start is one past the end and the end is at the end,
        // which is an empty range.
        startPos = length + 1;
        endPos = length;
        return;
    }
    // A word found at its ending delimiter steps back before that delimiter: for "ab,cd" and n =
    // 1, the ',' at 3 gives endPos 2, and the walk back then gives startPos 1.
    if (IsMember(delims, at(startPos)))
        --startPos;
    endPos = startPos;
    while (startPos > 0 && !IsMember(delims, at(startPos)))
        --startPos;
    ++startPos;
}

} // namespace

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

TCharSet CharSet(std::initializer_list<char> members)
{
    TCharSet set;
    for (char c : members)
        set.set(static_cast<unsigned char>(c));
    return set;
}

TCharSet CharRange(char first, char last)
{
    TCharSet set;
    for (int c = static_cast<unsigned char>(first); c <= static_cast<unsigned char>(last); ++c)
        set.set(static_cast<std::size_t>(c));
    return set;
}

std::string RandomString(const std::string& chars, int32_t count)
{
    RandomizeFromTicks();
    std::string result;
    if (chars.empty())
        return result;
    for (int32_t i = 0; i < count; ++i)
        result += chars[static_cast<std::size_t>(Random(static_cast<int32_t>(chars.size())))];
    return result;
}

std::string RandomStringFromSet(const TCharSet& set, int32_t count)
{
    std::string alphabet;
    // Code 0 is never part of the alphabet.
    for (int code = 1; code < 256; ++code)
        if (set.test(static_cast<std::size_t>(code)))
            alphabet += static_cast<char>(code);
    return RandomString(alphabet, count);
}

std::string ReplaceAllText(const std::string& s, const std::string& oldText, const std::string& newText,
                           bool caseSensitive)
{
    if (newText == oldText || oldText.empty())
        return s;
    const std::string needle = caseSensitive ? oldText : LowerAscii(oldText);
    // Searching from the start again would find the inserted text for ever when
    // it holds the old text; then the search goes on behind it instead.
    const bool insertedMatches = (caseSensitive ? newText : LowerAscii(newText)).find(needle) != std::string::npos;
    std::string result = s;
    std::size_t from = 0;
    for (;;) {
        const std::string haystack = caseSensitive ? result : LowerAscii(result);
        const std::size_t p = haystack.find(needle, from);
        if (p == std::string::npos)
            return result;
        // Lowering keeps lengths, so a match in the lowered copy cuts the same span from result;
        // each replacement rebuilds both strings.
        result = result.substr(0, p) + newText + result.substr(p + oldText.size());
        // Restarting at 0 also replaces matches the edit itself creates: deleting "ab" from "aabb"
        // gives "ab" and then "".
        from = insertedMatches ? p + newText.size() : 0;
    }
}

std::string DeleteAllText(const std::string& s, const std::string& text, bool caseSensitive)
{
    return ReplaceAllText(s, text, "", caseSensitive);
}

void WordPosition(const std::string& s, int32_t n, const TCharSet& delims, int32_t& startPos, int32_t& endPos)
{
    if (n >= 0) {
        ForwardWordPosition(s, n, delims, startPos, endPos);
        return;
    }
    const int32_t length = static_cast<int32_t>(s.size());
    const std::string reversed(s.rbegin(), s.rend());
    // Mirroring works like this: in "ab,cd", n = -1 counts word 1 of "dc,ba" at positions 1..2,
    // which map to 5 and 4 and are swapped to 4..5, giving "cd".
    ForwardWordPosition(reversed, -int64_t{n}, delims, startPos, endPos);
    startPos = length - startPos + 1;
    endPos = length - endPos + 1;
    SwapValues(startPos, endPos);
}

std::string ExtractWordAt(const std::string& s, int32_t n, const TCharSet& delims, bool doTrim)
{
    int32_t startPos = 0;
    int32_t endPos = 0;
    WordPosition(s, n, delims, startPos, endPos);
    std::string result;
    // n = 0 and empty ranges such as start 3, end 2 give ''.
    if (n != 0 && startPos >= 1 && endPos <= static_cast<int32_t>(s.size()) && endPos >= startPos)
        result = s.substr(static_cast<std::size_t>(startPos - 1), static_cast<std::size_t>(endPos - startPos + 1));
    return doTrim ? Trimmed(result) : result;
}

std::string ExtractFromWord(const std::string& s, int32_t n, const TCharSet& delims, bool doTrim)
{
    const int32_t length = static_cast<int32_t>(s.size());
    int32_t startPos = 0;
    int32_t endPos = 0;
    std::string result;
    // Takes text from word n to the end: "ab,cd,ef" with n = 2 gives "cd,ef", and with n = -2
    // gives "ab,cd"; a missing word gives ''.
    if (n >= 1) {
        WordPosition(s, n, delims, startPos, endPos);
        if (startPos <= length)
            result = s.substr(static_cast<std::size_t>(startPos - 1));
    } else if (n <= -1) {
        WordPosition(s, n, delims, startPos, endPos);
        if (endPos >= 1)
            result = s.substr(0, static_cast<std::size_t>(endPos));
    }
    return doTrim ? Trimmed(result) : result;
}
