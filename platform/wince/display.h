#pragma once
#include "platform/wince/windows_types.h"

#include <cstddef>

// Display settings record. Only the size, the field mask and the display
// orientation take part here; the other bytes are carried unread.
struct DEVMODEW {
    BYTE dmReserved1[68];
    WORD dmSize;
    BYTE dmReserved2[2];
    DWORD dmFields;
    BYTE dmReserved3[112];
    DWORD dmDisplayOrientation;
};
static_assert(sizeof(DEVMODEW) == 192);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmDisplayOrientation) == 188);

inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00800000;

inline constexpr DWORD DMDO_0 = 0;
inline constexpr DWORD DMDO_90 = 1;
inline constexpr DWORD DMDO_180 = 2;
inline constexpr DWORD DMDO_270 = 4;

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;

// Applies the orientation of DevMode to the emulated display at once, without
// storing it as the default. The display takes DMDO_0, DMDO_90, DMDO_180 and
// DMDO_270; any other orientation, or any field but the orientation, gives
// DISP_CHANGE_BADMODE and leaves it as it was. Only the primary display (no
// device name), no window, flags 0 and no parameter are accepted.
LONG ChangeDisplaySettingsEx(LPCWSTR deviceName, DEVMODEW* devMode, HWND window, DWORD flags, LPVOID param);

// The emulated display's present orientation (device state, DMDO_0 on a
// fresh device), as any process of the user sees it.
DWORD EmulatedDisplayOrientation();
