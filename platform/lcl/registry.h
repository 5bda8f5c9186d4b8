#pragma once
#include "platform/lcl/classes.h"
#include "platform/wince/registry_store.h"

#include <cstdint>
#include <string>

inline constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr uint32_t KEY_NOTIFY = 0x0010;
inline constexpr uint32_t KEY_READ = 0x20019;
inline constexpr uint32_t KEY_WRITE = 0x20006;
inline constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdBinary, rdInteger };

// Raised when a value cannot be read or written as asked.
class ERegistryException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Access to the device registry under one root key (HKEY_CURRENT_USER at
// first), one key open at a time. Key names without a leading backslash are
// relative to the open key. Closing writes nothing more: every write already
// went to the device.
class TRegistry : public TObject {
public:
    explicit TRegistry(uint32_t access = KEY_ALL_ACCESS);

    HKEY RootKey() const { return rootKey_; }
    void SetRootKey(HKEY rootKey);
    uint32_t Access() const { return access_; }
    const std::string& CurrentPath() const { return currentPath_; }

    // False when the key is missing and may not, or cannot, be made.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // Raises ERegistryException unless the value exists as a 32-bit integer.
    int32_t ReadInteger(const std::string& name) const;
    // Raises ERegistryException without an open key, without write access or
    // when the device does not take the value.
    void WriteInteger(const std::string& name, int32_t value);

private:
    std::string Resolve(const std::string& key) const;

    HKEY rootKey_ = HKEY_CURRENT_USER;
    uint32_t access_;
    bool open_ = false;
    bool readOnly_ = false;
    std::string currentPath_;
};
