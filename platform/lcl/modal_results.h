#pragma once
#include <cstdint>

// Results of a modal window or message box; mrNone keeps a modal run going.
using TModalResult = int32_t;

inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
