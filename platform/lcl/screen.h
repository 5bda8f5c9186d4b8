#pragma once
#include <cstdint>

using TCursor = int16_t;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;

// The screen: the cursor shown over every window of the program.
class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // crHourGlass shows the wait cursor, crDefault each window's own; other
    // values show the arrow.
    void SetCursor(TCursor cursor);

private:
    TCursor cursor_ = crDefault;
};

extern TScreen Screen;
