/*
 * Builds and splits device paths and URLs as plain strings; delimiter index 0 selects the
 * backslash and 1 the slash. AppFile derives the program's folder from ExeName, so ExeName must be
 * set first.
 */
#include "app/path_helpers.h"

#include "app/string_helpers.h"

std::string ExeName;

namespace {

// Index of the last character of s that is one of the given ones, or npos.
std::size_t LastOf(const std::string& s, char a, char b, char c)
{
    for (std::size_t i = s.size(); i-- > 0;)
        if (s[i] == a || s[i] == b || s[i] == c)
            return i;
    return std::string::npos;
}

} // namespace

std::string JoinWithSeparator(const std::string& a, const std::string& b, char separator)
{
    if (a.empty())
        return b;
    // A separator is added only when neither side has one: "dir" or "dir\" joined with "f" both
    // give "dir\f".
    if (a.back() == separator || (!b.empty() && b.front() == separator))
        return a + b;
    return a + separator + b;
}

std::string JoinPathDelim(const std::string& a, const std::string& b, int delimIndex)
{
    return JoinWithSeparator(a, b, PathDelims[delimIndex]);
}

std::string ExtractUrlScheme(const std::string& url)
{
    const std::string marker = std::string(1, DriveDelim) + PathDelims[1] + PathDelims[1];
    const std::size_t p = url.find(marker);
    if (p == std::string::npos)
        return {};
    return url.substr(0, p + 1);
}

std::string ExtractUrlHost(const std::string& url)
{
    const std::string scheme = LowerAscii(ExtractUrlScheme(url));
    if (scheme.empty() || scheme == "file:")
        return {};
    const char slash = PathDelims[1];
    std::size_t i = scheme.size();
    while (i < url.size() && url[i] == slash)
        ++i;
    std::size_t j = i;
    while (j < url.size() && url[j] != slash)
        ++j;
    return url.substr(i, j - i);
}

std::string ExtractPathDir(const std::string& path, int delimIndex)
{
    const char delim = PathDelims[delimIndex];
    // Positions here count from 1, as the rules are written; 0 means none.
    const std::size_t last = LastOf(path, delim, DriveDelim, DriveDelim);
    std::size_t i = last == std::string::npos ? 0 : last + 1;
    // Drops a trailing delimiter unless another delimiter or the colon precedes it: "\a\b\zv.exe"
    // gives "\a\b", while "\zv.exe" keeps "\".
    if (i > 1 && path[i - 1] == delim && path[i - 2] != delim && path[i - 2] != DriveDelim)
        --i;
    std::string result = path.substr(0, i);
    if (delimIndex == 0)
        return result;

    result = DeleteAllText(result, ExtractUrlHost(result), false);
    const char slash = PathDelims[1];
    result = DeleteAllText(result, ExtractUrlScheme(result) + slash + slash, false);
    std::size_t leading = 0;
    while (leading < result.size() && result[leading] == slash)
        ++leading;
    return result.substr(leading);
}

std::string ReplaceFileExt(const std::string& name, const std::string& newExt, int delimIndex)
{
    const std::size_t p = LastOf(name, '.', PathDelims[delimIndex], DriveDelim);
    // Only a dot after the last delimiter or colon starts an extension: "a.d\b" with "ini" gives
    // "a.d\b.ini".
    const std::string base = (p != std::string::npos && name[p] == '.') ? name.substr(0, p) : name;
    return JoinWithSeparator(base, newExt, '.');
}

std::string AppFile(const std::string& name)
{
    // Joining an empty name makes the folder end in a backslash; an empty ExeName leaves just the
    // name.
    std::string result = JoinPathDelim(ExtractPathDir(ExeName, 0), "", 0);
    if (!name.empty())
        result = JoinWithSeparator(result, name, PathDelims[0]);
    return result;
}
