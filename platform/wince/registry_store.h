#pragma once
#include <cstdint>
#include <string>

// The emulated device's registry: one human-editable text file, registry.reg
// in the device folder, of [ROOT\Key\Path] headers and "Name"=data lines where
// data is dword:0000001e (a 32-bit integer), "text" (a string) or hex:01,02
// (bytes). Lines it cannot read are kept as they stand. Keys and value names
// match without regard to case. A fresh device holds
// HKEY_CURRENT_USER\ControlPanel\MotionSensor "AutoOrientation" = 1 and
// HKEY_LOCAL_MACHINE\System\GDI\Rotation "Angle" = 0.

using HKEY = uintptr_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

enum class RegistryType { Missing, Integer, String, Binary, Other };

struct RegistryValue {
    RegistryType Type = RegistryType::Missing;
    uint32_t Integer = 0;
    std::string Text; // the string of a String value; the data as written otherwise
};

// Key paths are relative to the root, parts separated by backslashes. The
// operations fail (false, or a Missing value) on an unknown root, a malformed
// path or name, or when the device folder cannot be used.
bool RegistryKeyExists(HKEY root, const std::string& key);
bool RegistryCreateKey(HKEY root, const std::string& key);
RegistryValue RegistryReadValue(HKEY root, const std::string& key, const std::string& name);
// Writing creates the key when it is missing.
bool RegistryWriteInteger(HKEY root, const std::string& key, const std::string& name, uint32_t value);
bool RegistryWriteString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
bool RegistryDeleteValue(HKEY root, const std::string& key, const std::string& name);

// The registry file's host path (empty without a device folder).
std::string RegistryFileName();

// False when the registry file cannot be read (not a regular file, too large
// to be a registry, or no device folder): the registry then holds nothing,
// and nothing is written to it. A missing file is a fresh device's.
bool RegistryReadable();
