#pragma once
#include "platform/wince/windows_types.h"

#include <functional>

// Top-level windows of every process of the user on this device. A window
// of another process is reached through that process's socket in the
// device's windows folder (readable by the user only); window text and class
// names match without regard to case of ASCII letters.

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

// Takes the device's window lock, waiting for it, and holds it until this
// process has a window that other processes can reach and its message loop
// has turned once (or until the process ends). A copy that looks for another
// copy's window under this lock and then publishes its own does both as one
// step: of many copies started together, exactly one finds none. After 15 s
// of waiting (a copy that never shows its window) it goes on without it, and
// at once once GiveUp says so (the program is being ended).
void LockWindowLookup(const std::function<bool()>& giveUp = {});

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
