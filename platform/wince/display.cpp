/*
 * Emulates the display orientation as one value in display.txt. ChangeDisplaySettingsEx validates
 * its arguments and writes the value under the exclusive device lock, journaling only real
 * changes. EmulatedDisplayOrientation reads it under the shared lock.
 */
#include "platform/wince/display.h"

#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/wince/tick_count.h"

#include <string>

namespace {

constexpr const char* OrientationKey = "DisplayOrientation";

bool IsOrientation(DWORD value)
{
    return value == DMDO_0 || value == DMDO_90 || value == DMDO_180 || value == DMDO_270;
}

// The orientation display.txt holds; 0 for a fresh device. Call with the
// device lock held.
DWORD StoredOrientation()
{
    const auto values = ReadDeviceValues(DeviceFile("display.txt"));
    const auto value = values ? FindDeviceValue(*values, OrientationKey) : std::nullopt;
    // The range is checked before the cast, so a stored -1 cannot wrap. A stored 3 is in range but
    // is no orientation, so it gives DMDO_0.
    const bool known = value && *value >= 0 && *value <= DMDO_270 && IsOrientation(static_cast<DWORD>(*value));
    return known ? static_cast<DWORD>(*value) : DMDO_0;
}

} // namespace

LONG ChangeDisplaySettingsEx(LPCWSTR deviceName, DEVMODEW* devMode, HWND window, DWORD flags, LPVOID param)
{
    // The checks run in this order: bad parameters win over bad flags, and bad flags over a bad
    // mode. dmSize must be exactly 192.
    if (deviceName || window || param || !devMode || devMode->dmSize != sizeof(DEVMODEW))
        return DISP_CHANGE_BADPARAM;
    if (flags != 0)
        return DISP_CHANGE_BADFLAGS;
    // Any field bit besides DM_DISPLAYORIENTATION gives DISP_CHANGE_BADMODE.
    if (devMode->dmFields != DM_DISPLAYORIENTATION || !IsOrientation(devMode->dmDisplayOrientation))
        return DISP_CHANGE_BADMODE;
    const DWORD orientation = devMode->dmDisplayOrientation;
    DeviceLock lock(true);
    if (!lock.Taken())
        return DISP_CHANGE_FAILED;
    // Read before writing, so rewriting the same orientation still stores it but adds no journal
    // line.
    const bool changed = StoredOrientation() != orientation;
    if (!WriteDeviceValues(DeviceFile("display.txt"), {{OrientationKey, orientation}}))
        return DISP_CHANGE_FAILED;
    // Under the same hold of the lock, which the journal then needs not take again.
    if (changed)
        AppendDeviceJournal(GetTickCount(), "display", std::to_string(orientation));
    return DISP_CHANGE_SUCCESSFUL;
}

DWORD EmulatedDisplayOrientation()
{
    DeviceLock lock(false);
    return StoredOrientation();
}
