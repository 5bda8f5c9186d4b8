/*
 * Returns a window's caption, sized by the count GetWindowTextW reports into a 256-unit buffer.
 */
#pragma once
#include "platform/wince/window_api.h"

#include <string>

inline std::u16string TextOf(HWND window)
{
    char16_t text[256] = {};
    return std::u16string(text, static_cast<size_t>(GetWindowTextW(window, text, 256)));
}
