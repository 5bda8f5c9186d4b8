#include "platform/lcl/ini_file.h"

#include "platform/wince/device_path.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <strings.h>

namespace {

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The section name of a "[Name]" line, or nothing.
bool SectionHeader(const std::string& line, std::string& name)
{
    const std::string text = Trim(line);
    if (text.size() < 2 || text.front() != '[')
        return false;
    const auto close = text.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(text.substr(1, close - 1));
    return true;
}

bool IsComment(const std::string& text)
{
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// Key and value of a "Key=Value" line.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    const std::string text = Trim(line);
    if (text.empty() || IsComment(text))
        return false;
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    key = Trim(text.substr(0, equals));
    value = Trim(text.substr(equals + 1));
    return true;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName)
{
    std::ifstream file(HostPathFromDevice(fileName), std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(line);
    }
}

TIniFile::TPlace TIniFile::Find(const std::string& section, const std::string& ident) const
{
    TPlace place;
    bool inSection = false;
    bool sectionSeen = false;
    std::string name, key, value;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        if (SectionHeader(lines_[i], name)) {
            // Only the first section of a name counts, as for reading.
            inSection = !sectionSeen && SameName(name, section);
            sectionSeen = sectionSeen || inSection;
            if (inSection)
                place.SectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (KeyLine(lines_[i], key, value)) {
            place.SectionEnd = i + 1;
            if (place.Line < 0 && SameName(key, ident))
                place.Line = i;
        }
    }
    return place;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const
{
    const TPlace place = Find(section, ident);
    if (place.Line < 0)
        return defaultValue;
    std::string key, value;
    KeyLine(lines_[place.Line], key, value);
    return value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t defaultValue) const
{
    const std::string text = ReadString(section, ident, {});
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return defaultValue;
    return value;
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    return WriteString(section, ident, std::to_string(value));
}

bool TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    const TPlace place = Find(section, ident);
    std::vector<std::string> lines = lines_;
    const std::string line = ident + "=" + value;
    if (place.Line >= 0) {
        lines[place.Line] = line;
    } else if (place.SectionEnd >= 0) {
        lines.insert(lines.begin() + place.SectionEnd, line);
    } else {
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    }
    if (!Save(lines))
        return false;
    lines_ = std::move(lines);
    return true;
}

// Written beside the file and renamed over it, so a failed write leaves the
// old file whole.
bool TIniFile::Save(const std::vector<std::string>& lines) const
{
    const std::string path = HostPathFromDevice(fileName_);
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        for (const auto& line : lines)
            file << line << '\n';
        file.flush();
        if (!file) {
            file.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
