#pragma once
#include <cstddef>
#include <string_view>

// The shape of a text file a user may have edited, so that a program that
// rewrites part of it keeps the rest byte for byte: a leading UTF-8
// byte-order mark, and lines ended by LF or CRLF (the last perhaps by nothing).

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// ASCII letters match whatever their case, as names in INI and registry files do.
inline bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// Where the first line starts: after the byte-order mark, if any.
inline size_t TextStart(std::string_view text)
{
    return text.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark ? Utf8ByteOrderMark.size() : 0;
}

// The line end of the file's first line, for the lines a program adds; LF
// for a file of one unended line or none.
inline std::string_view LineEndStyle(std::string_view text)
{
    const size_t end = text.find('\n');
    return end != std::string_view::npos && end > 0 && text[end - 1] == '\r' ? "\r\n" : "\n";
}

struct TextLine {
    std::string_view Text; // without its line end
    std::string_view End;  // "\n", "\r\n" or "" for a last line without one
    size_t Offset = 0;     // of the line's first byte
};

// The line at At, which then moves to the next one; false at the end.
inline bool NextLine(std::string_view text, size_t& at, TextLine& line)
{
    if (at >= text.size())
        return false;
    const size_t newline = text.find('\n', at);
    const size_t stop = newline == std::string_view::npos ? text.size() : newline;
    const size_t cr = stop > at && text[stop - 1] == '\r' ? 1 : 0;
    line.Offset = at;
    line.Text = text.substr(at, stop - at - cr);
    line.End = text.substr(stop - cr, cr + (newline == std::string_view::npos ? 0 : 1));
    at = newline == std::string_view::npos ? text.size() : newline + 1;
    return true;
}
