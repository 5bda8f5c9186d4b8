#pragma once
#include "platform/lcl/classes.h"

#include <cstdint>
#include <functional>

enum TMouseButton : int32_t { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons held during a mouse event, as bits.
using TShiftState = uint32_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;

// X and Y are client coordinates.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

// The height of a window's menu bar: the outer size holds it above the client area.
inline constexpr int32_t MenuBarHeight = 20;
