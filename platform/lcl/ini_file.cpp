#include "platform/lcl/ini_file.h"

#include "platform/host/device_path.h"
#include "platform/host/user_file.h"
#include "platform/host/user_text.h"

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

// Where a section's new keys go.
struct TSectionPlace {
    std::string_view Name;
    bool Seen = false;           // its header is in the text
    size_t InsertAt = 0;         // after the header or the section's last key line
    bool InsertNeedsEnd = false; // that line is the file's last and has no line end
};

// How a text takes a list of changes, worked out phase by phase.
struct TChangePlan {
    std::vector<TSectionPlace> Sections; // each section the changes name, once
    std::vector<size_t> SectionOf;       // the section of each change
    std::vector<bool> Replaced;          // the change took over an existing key line
    std::vector<TEdit> Edits;
    bool LastLineBlank = true;    // or there is no line
    bool LastLineUnended = false; // the file's last line has no line end
};

using TChanges = std::vector<TIniFile::TChange>;

TChangePlan GroupBySection(const TChanges& changes)
{
    TChangePlan plan;
    for (const TIniFile::TChange& change : changes) {
        const auto found = std::find_if(plan.Sections.begin(), plan.Sections.end(), [&](const TSectionPlace& s) {
            return SameTextIgnoringCase(s.Name, change.Section);
        });
        plan.SectionOf.push_back(static_cast<size_t>(found - plan.Sections.begin()));
        if (found == plan.Sections.end())
            plan.Sections.push_back({change.Section});
    }
    plan.Replaced.assign(changes.size(), false);
    return plan;
}

// One pass over the lines: a key line that a change names, in the first
// section of the change's name, takes the new value; and each such section's
// place for new keys is found.
void ReplaceKeyLines(const std::string& text, const TChanges& changes, TChangePlan& plan)
{
    constexpr size_t None = static_cast<size_t>(-1);
    size_t current = None;
    size_t at = TextStart(text);
    TextLine line;
    std::string_view name, key, value;
    while (NextLine(text, at, line)) {
        plan.LastLineBlank = Trim(line.Text).empty();
        plan.LastLineUnended = line.End.empty();
        if (SectionHeader(line.Text, name)) {
            current = None;
            for (size_t s = 0; s < plan.Sections.size(); ++s)
                if (!plan.Sections[s].Seen && SameTextIgnoringCase(plan.Sections[s].Name, name)) {
                    current = s;
                    plan.Sections[s] = {plan.Sections[s].Name, true, at, line.End.empty()};
                }
            continue;
        }
        if (current == None || !KeyLine(line.Text, key, value))
            continue;
        plan.Sections[current].InsertAt = at;
        plan.Sections[current].InsertNeedsEnd = line.End.empty();
        for (size_t c = 0; c < changes.size(); ++c)
            if (!plan.Replaced[c] && plan.SectionOf[c] == current && SameTextIgnoringCase(key, changes[c].Ident)) {
                plan.Replaced[c] = true;
                plan.Edits.push_back(
                    {line.Offset, line.Offset + line.Text.size(), changes[c].Ident + "=" + changes[c].Value});
            }
    }
}

// The lines of Section's keys that the text does not hold yet.
std::string NewKeyLines(const TChanges& changes, const TChangePlan& plan, size_t section, std::string_view eol)
{
    std::string lines;
    for (size_t c = 0; c < changes.size(); ++c)
        if (!plan.Replaced[c] && plan.SectionOf[c] == section)
            lines.append(changes[c].Ident).append("=").append(changes[c].Value).append(eol);
    return lines;
}

// New keys of a section that is there go after its last key line, or after
// its header when it has none.
void AddToSectionsThere(const TChanges& changes, std::string_view eol, TChangePlan& plan)
{
    for (size_t s = 0; s < plan.Sections.size(); ++s) {
        const TSectionPlace& place = plan.Sections[s];
        const std::string lines = NewKeyLines(changes, plan, s, eol);
        if (!place.Seen || lines.empty())
            continue;
        if (place.InsertNeedsEnd) {
            plan.LastLineUnended = false;
            plan.LastLineBlank = false;
        }
        plan.Edits.push_back({place.InsertAt, place.InsertAt, (place.InsertNeedsEnd ? std::string(eol) : "") + lines});
    }
}

// Sections that are not there yet follow at the end, each after a blank line.
void AddNewSections(const std::string& text, const TChanges& changes, std::string_view eol, TChangePlan& plan)
{
    std::string tail;
    for (size_t s = 0; s < plan.Sections.size(); ++s) {
        const std::string lines = NewKeyLines(changes, plan, s, eol);
        if (plan.Sections[s].Seen || lines.empty())
            continue;
        if (plan.LastLineUnended)
            tail += eol;
        if (!tail.empty() || !plan.LastLineBlank)
            tail += eol;
        plan.LastLineUnended = false;
        plan.LastLineBlank = false;
        tail.append("[").append(plan.Sections[s].Name).append("]").append(eol).append(lines);
    }
    plan.Edits.push_back({text.size(), text.size(), std::move(tail)});
}

std::string ApplyEdits(const std::string& text, std::vector<TEdit> edits)
{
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

std::string ApplyChanges(const std::string& text, const TChanges& changes)
{
    const std::string_view eol = LineEndStyle(text);
    TChangePlan plan = GroupBySection(changes);
    ReplaceKeyLines(text, changes, plan);
    AddToSectionsThere(changes, eol, plan);
    AddNewSections(text, changes, eol, plan);
    return ApplyEdits(text, std::move(plan.Edits));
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
    // One leading plus is taken; from_chars would read the sign after it.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return defaultValue;
    }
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
