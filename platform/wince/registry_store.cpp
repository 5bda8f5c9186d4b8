#include "platform/wince/registry_store.h"

#include "platform/wince/device_state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace {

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

constexpr const char* FreshRegistry =
    "; Registry of the emulated handheld. Values: dword:hex digits (32-bit integer),\n"
    "; \"text\" (string), hex:bytes. Edit while no program runs.\n"
    "\n"
    "[HKEY_CURRENT_USER\\ControlPanel\\MotionSensor]\n"
    "\"AutoOrientation\"=dword:00000001\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\System\\GDI\\Rotation]\n"
    "\"Angle\"=dword:00000000\n";

// A line of a key: a value, or a line kept as it stands.
struct Item {
    bool IsValue = false;
    std::string Name;
    std::string Data; // text after '=' of a value; the whole line otherwise
};

struct Section {
    std::string Path; // root name and key, as written
    std::vector<Item> Items;
};

struct Document {
    std::vector<std::string> Preamble;
    std::vector<Section> Sections;
};

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool HasControlCharacter(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The full path "ROOT\Key", or nothing for an unknown root or malformed key.
std::optional<std::string> FullPath(HKEY root, const std::string& key)
{
    const char* rootName = nullptr;
    for (const auto& r : RootNames)
        if (r.Root == root)
            rootName = r.Name;
    if (!rootName || HasControlCharacter(key) || key.find(']') != std::string::npos)
        return std::nullopt;
    size_t first = key.find_first_not_of('\\');
    size_t last = key.find_last_not_of('\\');
    if (first == std::string::npos)
        return std::string(rootName);
    const std::string trimmed = key.substr(first, last - first + 1);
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

Document Parse(const std::string& text)
{
    Document doc;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            doc.Sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        if (doc.Sections.empty()) {
            if (!line.empty())
                doc.Preamble.push_back(line);
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        Item item;
        size_t at = 0;
        auto name = Unquote(line, at);
        if (name && at < line.size() && line[at] == '=') {
            item.IsValue = true;
            item.Name = *name;
            item.Data = line.substr(at + 1);
        } else {
            item.Data = line;
        }
        doc.Sections.back().Items.push_back(std::move(item));
    }
    return doc;
}

std::string Serialise(const Document& doc)
{
    std::string text;
    for (const auto& line : doc.Preamble)
        text += line + "\n";
    for (const auto& section : doc.Sections) {
        if (!text.empty())
            text += "\n";
        text += "[" + section.Path + "]\n";
        for (const auto& item : section.Items)
            text += (item.IsValue ? Quote(item.Name) + "=" + item.Data : item.Data) + "\n";
    }
    return text;
}

RegistryValue Decode(const std::string& data)
{
    RegistryValue value;
    value.Text = data;
    if (data.rfind("dword:", 0) == 0) {
        const std::string digits = data.substr(6);
        if (!digits.empty() && digits.size() <= 8 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            value.Type = RegistryType::Integer;
            value.Integer = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
            return value;
        }
    } else if (data.rfind("hex:", 0) == 0) {
        value.Type = RegistryType::Binary;
        return value;
    } else {
        size_t at = 0;
        auto text = Unquote(data, at);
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
    std::snprintf(digits, sizeof digits, "dword:%08x", value);
    return digits;
}

// The document as it is on disk; a fresh device gets its first registry.
// Call with the device lock held.
std::optional<Document> Load(bool createWhenMissing)
{
    const std::string path = RegistryFileName();
    if (path.empty())
        return std::nullopt;
    if (auto text = ReadDeviceFile(path))
        return Parse(*text);
    if (createWhenMissing && !WriteDeviceFile(path, FreshRegistry))
        return std::nullopt;
    return Parse(FreshRegistry);
}

Section* FindSection(Document& doc, const std::string& fullPath)
{
    for (auto& section : doc.Sections)
        if (SameText(section.Path, fullPath))
            return &section;
    return nullptr;
}

bool KeyExistsIn(const Document& doc, const std::string& fullPath)
{
    for (const auto& section : doc.Sections) {
        if (SameText(section.Path, fullPath))
            return true;
        if (section.Path.size() > fullPath.size() && section.Path[fullPath.size()] == '\\' &&
            SameText(section.Path.substr(0, fullPath.size()), fullPath))
            return true;
    }
    return fullPath.find('\\') == std::string::npos; // a root always exists
}

Item* FindValue(Section& section, const std::string& name)
{
    for (auto& item : section.Items)
        if (item.IsValue && SameText(item.Name, name))
            return &item;
    return nullptr;
}

std::optional<RegistryValue> ReadLocked(const std::string& fullPath, const std::string& name)
{
    auto doc = Load(false);
    if (!doc)
        return std::nullopt;
    Section* section = FindSection(*doc, fullPath);
    Item* item = section ? FindValue(*section, name) : nullptr;
    if (!item)
        return RegistryValue{};
    return Decode(item->Data);
}

// Loads, lets Change edit the document and saves it, all under the lock.
bool Modify(HKEY root, const std::string& key, const std::function<bool(Document&, const std::string&)>& change)
{
    const auto fullPath = FullPath(root, key);
    if (!fullPath)
        return false;
    DeviceLock lock(true);
    auto doc = Load(true);
    if (!doc || !change(*doc, *fullPath))
        return false;
    return WriteDeviceFile(RegistryFileName(), Serialise(*doc));
}

Section& EnsureSection(Document& doc, const std::string& fullPath)
{
    if (Section* section = FindSection(doc, fullPath))
        return *section;
    doc.Sections.push_back({fullPath, {}});
    return doc.Sections.back();
}

bool WriteData(HKEY root, const std::string& key, const std::string& name, const std::string& data)
{
    if (!ValidName(name))
        return false;
    std::string written;
    const bool done = Modify(root, key, [&](Document& doc, const std::string& fullPath) {
        if (fullPath.find('\\') == std::string::npos)
            return false; // values live in keys, not in the roots
        Section& section = EnsureSection(doc, fullPath);
        if (Item* item = FindValue(section, name))
            item->Data = data;
        else
            section.Items.push_back({true, name, data});
        written = fullPath + "\\" + name;
        return true;
    });
    if (done)
        AppendDeviceJournal("registry", written + " " + data);
    return done;
}

} // namespace

std::string RegistryFileName()
{
    return DeviceFile("registry.reg");
}

bool RegistryKeyExists(HKEY root, const std::string& key)
{
    const auto fullPath = FullPath(root, key);
    if (!fullPath)
        return false;
    DeviceLock lock(false);
    auto doc = Load(false);
    return doc && KeyExistsIn(*doc, *fullPath);
}

bool RegistryCreateKey(HKEY root, const std::string& key)
{
    return Modify(root, key, [](Document& doc, const std::string& fullPath) {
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
    return ReadLocked(*fullPath, name).value_or(RegistryValue{});
}

bool RegistryWriteInteger(HKEY root, const std::string& key, const std::string& name, uint32_t value)
{
    return WriteData(root, key, name, EncodeInteger(value));
}

bool RegistryWriteString(HKEY root, const std::string& key, const std::string& name, const std::string& value)
{
    if (HasControlCharacter(value))
        return false;
    return WriteData(root, key, name, Quote(value));
}

bool RegistryDeleteValue(HKEY root, const std::string& key, const std::string& name)
{
    std::string deleted;
    const bool done = Modify(root, key, [&](Document& doc, const std::string& fullPath) {
        Section* section = FindSection(doc, fullPath);
        if (!section)
            return false;
        deleted = fullPath + "\\" + name;
        auto& items = section->Items;
        const auto before = items.size();
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const Item& item) { return item.IsValue && SameText(item.Name, name); }),
                    items.end());
        return items.size() != before;
    });
    if (done)
        AppendDeviceJournal("registry", deleted + " deleted");
    return done;
}
