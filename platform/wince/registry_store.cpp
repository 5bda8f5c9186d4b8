/*
 * Keeps the emulated registry as a text document that is parsed into preamble lines and sections
 * of lines, edited in memory and written back whole, so lines it cannot read, spacing and line
 * ends survive each change. Reads hold a DeviceLock built with false, load the file (or the fresh
 * registry text when there is none) and match key paths and value names without regard to case.
 * Every write goes through Modify, which holds a DeviceLock built with true, refuses when Load
 * fails, then reparses the text UpdateLockedUserFile hands over, applies the change and serialises
 * the result. Value changes and deletions are journalled.
 */
#include "platform/wince/registry_store.h"

#include "platform/host/device_state.h"
#include "platform/host/user_text.h"
#include "platform/wince/tick_count.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Pairs a root handle with the name written in headers; FullPath looks a name up by handle only,
// and Parse never checks roots.
struct RootName {
    HKEY Root;
    const char* Name;
};

constexpr RootName RootNames[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

// Parsed in place of a missing file both by Load and by the first write, so a fresh device reads
// these two values before any file exists, and the file written first keeps these lines.
constexpr const char* FreshRegistry =
    "; Registry of the emulated handheld. Values: dword:hex digits (32-bit integer),\n"
    "; \"text\" (string), hex:bytes. Edit while no program runs.\n"
    "\n"
    "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n"
    "\"AutoOrientation\"=dword:00000001\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\n"
    "\"Angle\"=dword:00000000\n";

// The handheld's registry is a few hundred bytes; far more than any user
// adds by hand, and small enough to read at every change.
constexpr size_t RegistryLimit = 1 << 20;
// Owner read and write only; handed to UpdateLockedUserFile together with RegistryLimit.
constexpr mode_t RegistryFileMode = 0600;

// A line of the file as it stands, with its line end; a value's line is
// written anew only when the value changes, so the user's spacing stays.
struct Item {
    // True only for a line inside a section that opens with a quoted name followed at once by '=';
    // every other line is kept as bare text.
    bool IsValue = false;
    std::string Name;
    std::string Data; // text after '=' of a value
    std::string Text; // the line without its line end
    std::string End;  // its line end, empty for an unended last line
};

struct Section {
    // Whatever stands between the brackets, unchecked, so a header with an unknown root is kept
    // and matched only as text.
    std::string Path; // root name and key, as written
    // The whole header line as read, written back unchanged.
    std::string Header;
    std::string End;
    std::vector<Item> Items;
};

struct Document {
    // The text before the offset TextStart returns, written back first so the file keeps it.
    std::string ByteOrderMark;
    std::string LineEnd; // for the lines added
    // Lines before the first header; they are never read as values.
    std::vector<Item> Preamble;
    std::vector<Section> Sections;
};

bool HasControlCharacter(const std::string& text)
{
    // Tab, carriage return and line feed count as well, so no key, name or string can split or end
    // a line of the file.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The full path "ROOT\Key", or nothing for an unknown root or malformed key.
std::optional<std::string> FullPath(HKEY root, const std::string& key)
{
    const char* rootName = nullptr;
    for (const auto& r : RootNames)
        if (r.Root == root)
            rootName = r.Name;
    // A ']' would end the header early when the section is written, so it is refused.
    if (!rootName || HasControlCharacter(key) || key.find(']') != std::string::npos)
        return std::nullopt;
    // Leading and trailing backslashes are dropped: "\ControlPanel\MotionSensor\" under
    // HKEY_CURRENT_USER gives "HKEY_CURRENT_USER\ControlPanel\MotionSensor"; an empty key or one
    // of backslashes only gives the root name alone.
    size_t first = key.find_first_not_of('\\');
    size_t last = key.find_last_not_of('\\');
    if (first == std::string::npos)
        return std::string(rootName);
    const std::string trimmed = key.substr(first, last - first + 1);
    // A doubled backslash inside, as in "A\\B", would be an empty part of the path.
    if (trimmed.find("\\\\") != std::string::npos)
        return std::nullopt;
    return std::string(rootName) + "\\" + trimmed;
}

bool ValidName(const std::string& name)
{
    return !HasControlCharacter(name);
}

std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Reads a quoted text at Line[At]; At ends after the closing quote.
std::optional<std::string> Unquote(const std::string& line, size_t& at)
{
    // A backslash takes the next character literally; an unclosed text or a backslash at the very
    // end fails. For "a\"b"=1 the text is a"b and At stops on '='.
    if (at >= line.size() || line[at] != '"')
        return std::nullopt;
    std::string text;
    for (++at; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '"') {
            ++at;
            return text;
        }
        if (c == '\\') {
            if (++at == line.size())
                return std::nullopt;
        }
        text += line[at];
    }
    return std::nullopt;
}

Document Parse(std::string_view text)
{
    Document doc;
    size_t at = TextStart(text);
    doc.ByteOrderMark = text.substr(0, at);
    doc.LineEnd = LineEndStyle(text);
    TextLine line;
    while (NextLine(text, at, line)) {
        Item item;
        item.Text = line.Text;
        item.End = line.End;
        // Any line framed by brackets opens a section, even in the middle of another section's
        // values.
        if (item.Text.size() >= 2 && item.Text.front() == '[' && item.Text.back() == ']') {
            doc.Sections.push_back({item.Text.substr(1, item.Text.size() - 2), item.Text, item.End, {}});
            continue;
        }
        size_t end = 0;
        auto name = Unquote(item.Text, end);
        // Lines in the preamble never become values, and "Name" =dword:1, with a space before '=',
        // stays a plain line.
        if (!doc.Sections.empty() && name && end < item.Text.size() && item.Text[end] == '=') {
            item.IsValue = true;
            item.Name = *name;
            // Everything after '=' is kept, spaces included, so "A"= dword:1 decodes as Other.
            item.Data = item.Text.substr(end + 1);
        }
        (doc.Sections.empty() ? doc.Preamble : doc.Sections.back().Items).push_back(std::move(item));
    }
    return doc;
}

std::string Serialise(const Document& doc)
{
    std::string text = doc.ByteOrderMark;
    bool unended = false;
    // A line read without a line end gets doc.LineEnd before the next line is added, and once more
    // at the end, so a rewritten file always ends its last line.
    const auto add = [&](const std::string& line, const std::string& end) {
        if (unended)
            text += doc.LineEnd;
        text += line;
        text += end;
        unended = end.empty();
    };
    for (const auto& item : doc.Preamble)
        add(item.Text, item.End);
    for (const auto& section : doc.Sections) {
        add(section.Header, section.End);
        for (const auto& item : section.Items)
            add(item.Text, item.End);
    }
    if (unended)
        text += doc.LineEnd;
    return text;
}

bool IsBlank(const Item& item)
{
    return item.Text.find_first_not_of(" \t") == std::string::npos;
}

RegistryValue Decode(const std::string& data)
{
    RegistryValue value;
    value.Text = data;
    // One to eight hex digits only, so stoul cannot overflow: "dword:1e" gives 30; "dword:" or
    // nine digits fall through to Other.
    if (data.rfind("dword:", 0) == 0) {
        const std::string digits = data.substr(6);
        if (!digits.empty() && digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            })) {
            value.Type = RegistryType::Integer;
            value.Integer = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
            return value;
        }
    } else if (data.rfind("hex:", 0) == 0) {
        // The bytes are not decoded; Text keeps the data as written and Integer stays 0.
        value.Type = RegistryType::Binary;
        return value;
    } else {
        size_t at = 0;
        auto text = Unquote(data, at);
        // The closing quote must be the last character, so trailing spaces or a comment after the
        // string make it Other.
        if (text && at == data.size()) {
            value.Type = RegistryType::String;
            value.Text = *text;
            return value;
        }
    }
    value.Type = RegistryType::Other;
    return value;
}

std::string EncodeInteger(uint32_t value)
{
    char digits[16];
    // 30 becomes "dword:0000001e"; the longest result is 14 characters, which fits the buffer with
    // its terminator.
    std::snprintf(digits, sizeof digits, "dword:%08x", value);
    return digits;
}

// The document as it is on disk; a device without a registry file reads as
// a fresh one, a file that cannot be read as nothing. Call with the device
// lock held.
std::optional<Document> Load()
{
    // An empty path means no device folder, which reads as nothing rather than as a fresh device.
    const std::string path = RegistryFileName();
    if (path.empty())
        return std::nullopt;
    const UserFileText file = ReadDeviceText(path, RegistryLimit, DeviceFileLinks::Followed);
    // A missing file is not an error: it reads as the fresh registry.
    if (file.State == UserFileState::Missing)
        return Parse(FreshRegistry);
    if (file.State != UserFileState::Read)
        return std::nullopt;
    return Parse(file.Text);
}

Section* FindSection(Document& doc, const std::string& fullPath)
{
    for (auto& section : doc.Sections)
        if (SameTextIgnoringCase(section.Path, fullPath))
            return &section;
    return nullptr;
}

bool KeyExistsIn(const Document& doc, const std::string& fullPath)
{
    for (const auto& section : doc.Sections) {
        if (SameTextIgnoringCase(section.Path, fullPath))
            return true;
        // "HKEY_LOCAL_MACHINE\System" exists when only "HKEY_LOCAL_MACHINE\System\GDI\Rotation"
        // has a header, since the header's next character is a backslash; "HKEY_LOCAL_MACHINE\Sys"
        // does not match it.
        if (section.Path.size() > fullPath.size() && section.Path[fullPath.size()] == '\\' &&
            SameTextIgnoringCase(section.Path.substr(0, fullPath.size()), fullPath))
            return true;
    }
    return fullPath.find('\\') == std::string::npos; // a root always exists
}

Item* FindValue(Section& section, const std::string& name)
{
    for (auto& item : section.Items)
        if (item.IsValue && SameTextIgnoringCase(item.Name, name))
            return &item;
    return nullptr;
}

// Nothing when the file cannot be read; a Missing value when the key or name is absent.
// RegistryReadValue turns both into Missing.
std::optional<RegistryValue> ReadLocked(const std::string& fullPath, const std::string& name)
{
    auto doc = Load();
    if (!doc)
        return std::nullopt;
    Section* section = FindSection(*doc, fullPath);
    Item* item = section ? FindValue(*section, name) : nullptr;
    if (!item)
        return RegistryValue{};
    return Decode(item->Data);
}

// Loads, lets Change edit the document and saves it, all under the device
// lock. A fresh device gets its first registry; a registry file that cannot
// be read as one (not a regular file, a second name) is left as it is.
bool Modify(HKEY root, const std::string& key, const std::function<bool(Document&, const std::string&)>& change)
{
    const auto fullPath = FullPath(root, key);
    const std::string path = RegistryFileName();
    if (!fullPath || path.empty())
        return false;
    DeviceLock lock(true);
    // It is this Load that keeps a file which cannot be read from being replaced; Load reads a
    // missing file as fresh, so a fresh device still gets written.
    if (!lock.Taken() || !Load())
        return false;
    const auto written =
        UpdateLockedUserFile(path, RegistryLimit, RegistryFileMode, [&](std::string& text, bool missing) {
            // The text is parsed again here from what UpdateLockedUserFile read under the lock,
            // not taken from the earlier Load.
            Document doc = Parse(missing ? std::string_view(FreshRegistry) : std::string_view(text));
            if (!change(doc, *fullPath))
                return false;
            // The file's text is replaced only when the change reports true.
            text = Serialise(doc);
            return true;
        });
    return written.has_value();
}

Section& EnsureSection(Document& doc, const std::string& fullPath)
{
    if (Section* section = FindSection(doc, fullPath))
        return *section;
    // A blank line is added after the document's last line, unless that line is already blank, so
    // the new header stands apart.
    auto& last = doc.Sections.empty() ? doc.Preamble : doc.Sections.back().Items;
    if (!last.empty() && !IsBlank(last.back()))
        last.push_back({false, {}, {}, {}, doc.LineEnd});
    // The header is written with the path as FullPath built it, with the root's full name.
    doc.Sections.push_back({fullPath, "[" + fullPath + "]", doc.LineEnd, {}});
    return doc.Sections.back();
}

// Two spellings of one value, such as dword:1 and dword:00000001.
bool SameValue(const std::string& a, const std::string& b)
{
    // Compares decoded data for integers and strings only; two hex: or Other data match only when
    // written alike.
    if (a == b)
        return true;
    const RegistryValue first = Decode(a);
    const RegistryValue second = Decode(b);
    if (first.Type != second.Type)
        return false;
    if (first.Type == RegistryType::Integer)
        return first.Integer == second.Integer;
    return first.Type == RegistryType::String && first.Text == second.Text;
}

// A new value follows the key's last line that is not blank. False, and the
// line left as the user wrote it, when the value is already there.
bool SetValue(Document& doc, Section& section, const std::string& name, const std::string& data)
{
    const std::string text = Quote(name) + "=" + data;
    if (Item* item = FindValue(section, name)) {
        // Writing dword:00000001 over dword:1 reports no change, so the line and the journal stay
        // as they are.
        if (SameValue(item->Data, data))
            return false;
        item->Data = data;
        // The whole line is rebuilt from the quoted name, so a changed value loses the user's
        // spacing on that line only.
        item->Text = text;
        return true;
    }
    auto& items = section.Items;
    auto at = items.end();
    // The new line goes before the trailing blank lines, so a blank line between this key and the
    // next header stays after it.
    while (at != items.begin() && IsBlank(*(at - 1)))
        --at;
    items.insert(at, {true, name, data, text, doc.LineEnd});
    return true;
}

bool WriteData(HKEY root, const std::string& key, const std::string& name, const std::string& data)
{
    if (!ValidName(name))
        return false;
    std::string written;
    bool changed = false;
    const bool done = Modify(root, key, [&](Document& doc, const std::string& fullPath) {
        if (fullPath.find('\\') == std::string::npos)
            return false; // values live in keys, not in the roots
        // Written and changed are set only here; when the change is refused they stay empty and
        // false, and nothing is journalled.
        changed = SetValue(doc, EnsureSection(doc, fullPath), name, data);
        written = fullPath + "\\" + name;
        return true;
    });
    // A write that changes nothing still succeeds but leaves no journal entry.
    if (done && changed)
        AppendDeviceJournal(GetTickCount(), "registry", written + " " + data);
    return done;
}

} // namespace

std::string RegistryFileName()
{
    return DeviceFile("registry.reg");
}

bool RegistryReadable()
{
    // Only reports whether Load succeeds; a missing file counts as readable.
    DeviceLock lock(false);
    return Load().has_value();
}

bool RegistryKeyExists(HKEY root, const std::string& key)
{
    const auto fullPath = FullPath(root, key);
    if (!fullPath)
        return false;
    DeviceLock lock(false);
    auto doc = Load();
    return doc && KeyExistsIn(*doc, *fullPath);
}

bool RegistryCreateKey(HKEY root, const std::string& key)
{
    return Modify(root, key, [](Document& doc, const std::string& fullPath) {
        // A path that is already a parent of some header gets no header of its own; otherwise an
        // empty section is added. The document is written back either way.
        if (!KeyExistsIn(doc, fullPath))
            EnsureSection(doc, fullPath);
        return true;
    });
}

RegistryValue RegistryReadValue(HKEY root, const std::string& key, const std::string& name)
{
    const auto fullPath = FullPath(root, key);
    if (!fullPath || !ValidName(name))
        return {};
    DeviceLock lock(false);
    // Unreadable files, missing keys and missing names all come back as a Missing value.
    return ReadLocked(*fullPath, name).value_or(RegistryValue{});
}

bool RegistryWriteInteger(HKEY root, const std::string& key, const std::string& name, uint32_t value)
{
    return WriteData(root, key, name, EncodeInteger(value));
}

bool RegistryWriteString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    // Rejected before anything is loaded, since a control character in a quoted string would split
    // the line.
    if (HasControlCharacter(value))
        return false;
    return WriteData(root, key, name, Quote(value));
}

bool RegistryDeleteValue(HKEY root, const std::string& key, const std::string& name)
{
    std::string deleted;
    // No name check here: a name that matches no value simply removes nothing.
    const bool done = Modify(root, key, [&](Document& doc, const std::string& fullPath) {
        Section* section = FindSection(doc, fullPath);
        if (!section)
            return false;
        deleted = fullPath + "\\" + name;
        auto& items = section->Items;
        const auto before = items.size();
        items.erase(
            std::remove_if(items.begin(), items.end(),
                           [&](const Item& item) { return item.IsValue && SameTextIgnoringCase(item.Name, name); }),
            items.end());
        // True only when at least one line was removed; every line matching the name
        // case-insensitively goes.
        return items.size() != before;
    });
    if (done)
        AppendDeviceJournal(GetTickCount(), "registry", deleted + " deleted");
    return done;
}
