/*
 * Keeps one open key path under a root key and reads or writes its values straight through the
 * registry store, so nothing is buffered. Resolve turns key names into full paths, and OpenKey
 * checks or creates the key and records it. The access mask given at construction decides whether
 * keys may be created, values read or values written.
 */
#include "platform/lcl/registry.h"

TRegistry::TRegistry(uint32_t access) : access_(access) {}

// A new root makes the open path meaningless, so the key is closed first.
void TRegistry::SetRootKey(HKEY rootKey)
{
    CloseKey();
    rootKey_ = rootKey;
}

std::string TRegistry::Resolve(const std::string& key) const
{
    // Example with open key "A\B": "C" resolves to "A\B\C", "" to "A\B", and "\C" to "C".
    if (!key.empty() && key[0] == '\\')
        return key.substr(1);
    if (!open_ || currentPath_.empty())
        return key;
    return key.empty() ? currentPath_ : currentPath_ + "\\" + key;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string path = Resolve(key);
    bool exists = RegistryKeyExists(rootKey_, path);
    // KEY_READ (0x20019) lacks the KEY_CREATE_SUB_KEY bit, so a reader opens only existing keys.
    if (!exists && canCreate && (access_ & KEY_CREATE_SUB_KEY))
        exists = RegistryCreateKey(rootKey_, path);
    if (!exists)
        return false;
    open_ = true;
    // KEY_READ also lacks KEY_SET_VALUE, which makes WriteInteger refuse.
    readOnly_ = (access_ & KEY_SET_VALUE) == 0;
    currentPath_ = path;
    return true;
}

void TRegistry::CloseKey()
{
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return open_ && RegistryReadValue(rootKey_, currentPath_, name).Type != RegistryType::Missing;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    if (!open_)
        return rdUnknown;
    switch (RegistryReadValue(rootKey_, currentPath_, name).Type) {
    case RegistryType::Integer: return rdInteger;
    case RegistryType::String: return rdString;
    case RegistryType::Binary: return rdBinary;
    case RegistryType::Missing:
    case RegistryType::Other: break;
    }
    return rdUnknown;
}

int32_t TRegistry::ReadInteger(const std::string& name) const
{
    if (!open_ || (access_ & KEY_QUERY_VALUE) == 0)
        throw ERegistryException("Cannot read value \"" + name + "\": no key open for reading");
    const RegistryValue value = RegistryReadValue(rootKey_, currentPath_, name);
    if (value.Type != RegistryType::Integer)
        throw ERegistryException("Invalid registry data type for value \"" + name + "\"");
    return static_cast<int32_t>(value.Integer);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    if (!open_ || readOnly_)
        throw ERegistryException("Cannot write value \"" + name + "\": no key open for writing");
    // The cast keeps the bit pattern, so -1 is stored as 0xFFFFFFFF.
    if (!RegistryWriteInteger(rootKey_, currentPath_, name, static_cast<uint32_t>(value)))
        throw ERegistryException("Failed to write value \"" + name + "\"");
}
