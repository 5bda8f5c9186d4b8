#pragma once
#include "platform/wince/windows_types.h"

// Top-level windows of every process of the user on this device. A window
// of another process is reached through that process's socket in the
// device's windows folder (readable by the user only); window text and class
// names match without regard to case of ASCII letters.

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// A null class or name matches any; 0 when no window matches. Windows are
// looked at front first: a window running modally before the others of its
// process.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
BOOL IsWindowVisible(HWND window);
BOOL SetForegroundWindow(HWND window);
// Takes SW_HIDE, SW_SHOWNORMAL and SW_SHOW; the result tells whether the
// window was visible before.
BOOL ShowWindow(HWND window, int command);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// Copies up to MaxCount - 1 characters and a terminating zero; returns the
// number copied, 0 for an unknown window.
int GetWindowTextW(HWND window, LPWSTR buffer, int maxCount);
