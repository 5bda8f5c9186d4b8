#pragma once
#include <cstdint>

// Basic types of the handheld's API as this host lays them out. Handles that
// carry an address are pointer-wide.

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using BOOL = int32_t;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPVOID = void*;
using HANDLE = void*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// A window handle names the process that holds the window in its upper half
// and that process's window number in its lower half; 0 is no window.
using HWND = uint64_t;
