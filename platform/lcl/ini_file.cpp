#include "platform/lcl/ini_file.h"

#include "platform/host/user_file.h"
#include "platform/host/user_text.h"
#include "platform/host/device_path.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// A new settings file is the user's to read and edit, like any file they make.
constexpr mode_t NewIniFileMode = 0666;

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The section name of a "[Name]" line.
bool SectionHeader(std::string_view line, std::string_view& name)
{
    const std::string_view text = Trim(line);
    if (text.size() < 2 || text.front() != '[')
        return false;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return false;
    name = Trim(text.substr(1, close - 1));
    return true;
}

// Key and value of a "Key=Value" line; comments start with ; or #.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#')
        return false;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = Trim(text.substr(0, equals));
    value = Trim(text.substr(equals + 1));
    return true;
}

// One replacement of Text[Begin, End) by Insert; End == Begin inserts.
struct TEdit {
    size_t Begin;
    size_t End;
    std::string Insert;
};

// Where each change goes, found in one pass over the lines.
struct TSectionPlace {
    std::string_view Name;
    bool Seen = false;
    size_t InsertAt = 0;       // after the header or the section's last key line
    bool InsertNeedsEnd = false; // that line is the file's last and has no line end
};

std::string ApplyChanges(const std::string& text, const std::vector<TIniFile::TChange>& changes)
{
    const std::string_view eol = LineEndStyle(text);
    std::vector<TSectionPlace> sections;
    std::vector<int> sectionOf(changes.size());
    for (size_t c = 0; c < changes.size(); ++c) {
        const auto found = std::find_if(sections.begin(), sections.end(), [&](const TSectionPlace& s) {
            return SameTextIgnoringCase(s.Name, changes[c].Section);
        });
        sectionOf[c] = static_cast<int>(found - sections.begin());
        if (found == sections.end())
            sections.push_back({changes[c].Section});
    }
    std::vector<TEdit> edits;
    std::vector<bool> placed(changes.size(), false);

    int current = -1;
    bool lastLineBlank = true;
    size_t at = TextStart(text);
    TextLine line;
    std::string_view name, key, value;
    while (NextLine(text, at, line)) {
        lastLineBlank = Trim(line.Text).empty();
        if (SectionHeader(line.Text, name)) {
            current = -1;
            for (size_t s = 0; s < sections.size(); ++s)
                if (!sections[s].Seen && SameTextIgnoringCase(sections[s].Name, name)) {
                    current = static_cast<int>(s);
                    sections[s].Seen = true;
                    sections[s].InsertAt = at;
                    sections[s].InsertNeedsEnd = line.End.empty();
                }
            continue;
        }
        if (current < 0 || !KeyLine(line.Text, key, value))
            continue;
        sections[current].InsertAt = at;
        sections[current].InsertNeedsEnd = line.End.empty();
        for (size_t c = 0; c < changes.size(); ++c)
            if (!placed[c] && sectionOf[c] == current && SameTextIgnoringCase(key, changes[c].Ident)) {
                placed[c] = true;
                edits.push_back({line.Offset, line.Offset + line.Text.size(), changes[c].Ident + "=" + changes[c].Value});
            }
    }

    std::string tail;
    bool unended = text.size() > TextStart(text) && text.back() != '\n';
    for (size_t s = 0; s < sections.size(); ++s) {
        std::string lines;
        for (size_t c = 0; c < changes.size(); ++c)
            if (!placed[c] && sectionOf[c] == static_cast<int>(s))
                lines.append(changes[c].Ident).append("=").append(changes[c].Value).append(eol);
        if (lines.empty())
            continue;
        if (sections[s].Seen) {
            const bool needsEnd = sections[s].InsertNeedsEnd;
            if (needsEnd) {
                unended = false;
                lastLineBlank = false;
            }
            edits.push_back({sections[s].InsertAt, sections[s].InsertAt, (needsEnd ? std::string(eol) : "") + lines});
            continue;
        }
        if (unended)
            tail += eol;
        unended = false;
        if (!tail.empty() || (text.size() > TextStart(text) && !lastLineBlank))
            tail += eol;
        lastLineBlank = false;
        tail.append("[").append(sections[s].Name).append("]").append(eol).append(lines);
    }
    edits.push_back({text.size(), text.size(), std::move(tail)});
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.Begin < b.Begin; });

    size_t added = 0;
    for (const TEdit& edit : edits)
        added += edit.Insert.size();
    std::string result;
    result.reserve(text.size() + added);
    size_t copied = 0;
    for (const TEdit& edit : edits) {
        result.append(text, copied, edit.Begin - copied);
        result += edit.Insert;
        copied = edit.End;
    }
    result.append(text, copied, std::string::npos);
    return result;
}

} // namespace

TIniFile::TIniFile(const std::string& fileName) : fileName_(fileName) {}

TIniFile::~TIniFile()
{
    UpdateFile();
}

void TIniFile::Load() const
{
    if (loaded_)
        return;
    loaded_ = true;
    UserFileText file = ReadUserFile(HostPathFromDevice(fileName_));
    readable_ = file.State == UserFileState::Read || file.State == UserFileState::Missing;
    text_ = std::move(file.Text);
}

bool TIniFile::Readable() const
{
    Load();
    return readable_;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) const
{
    Load();
    bool inSection = false;
    size_t at = TextStart(text_);
    TextLine line;
    std::string_view name, key, value;
    while (NextLine(text_, at, line)) {
        if (SectionHeader(line.Text, name)) {
            // Only the first section of a name counts.
            if (inSection)
                break;
            inSection = SameTextIgnoringCase(name, section);
        } else if (inSection && KeyLine(line.Text, key, value) && SameTextIgnoringCase(key, ident)) {
            return std::string(value);
        }
    }
    return defaultValue;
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
    const auto same = std::find_if(changes_.begin(), changes_.end(), [&](const TChange& change) {
        return SameTextIgnoringCase(change.Section, section) && SameTextIgnoringCase(change.Ident, ident);
    });
    if (same != changes_.end())
        *same = {same->Section, ident, value};
    else
        changes_.push_back({section, ident, value});
    return cacheUpdates_ || UpdateFile();
}

bool TIniFile::UpdateFile()
{
    if (changes_.empty())
        return true;
    const std::vector<TChange> changes = std::move(changes_);
    changes_.clear();
    // A file that could not be read when opened is not written from what
    // this object holds, whatever it is now.
    if (loaded_ && !readable_)
        return false;
    const std::string path = HostPathFromDevice(fileName_);
    auto written = UpdateUserFile(path, UserFileLockPath(path), NewIniFileMode, [&](std::string& text, bool) {
        text = ApplyChanges(text, changes);
        return true;
    });
    if (!written)
        return false;
    text_ = std::move(*written);
    loaded_ = true;
    readable_ = true;
    return true;
}
