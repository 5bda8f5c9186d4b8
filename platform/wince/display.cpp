#include "platform/wince/display.h"

#include "platform/host/device_state.h"
#include "platform/wince/tick_count.h"

#include <string>

namespace {

constexpr const char* OrientationKey = "DisplayOrientation=";

bool IsOrientation(DWORD value)
{
    return value == DMDO_0 || value == DMDO_90 || value == DMDO_180 || value == DMDO_270;
}

} // namespace

LONG ChangeDisplaySettingsEx(LPCWSTR deviceName, DEVMODEW* devMode, HWND window, DWORD flags, LPVOID param)
{
    if (deviceName || window || param || !devMode || devMode->dmSize != sizeof(DEVMODEW))
        return DISP_CHANGE_BADPARAM;
    if (flags != 0)
        return DISP_CHANGE_BADFLAGS;
    if (devMode->dmFields != DM_DISPLAYORIENTATION || !IsOrientation(devMode->dmDisplayOrientation))
        return DISP_CHANGE_BADMODE;
    const std::string value = std::to_string(devMode->dmDisplayOrientation);
    {
        DeviceLock lock(true);
        if (!WriteDeviceFile(DeviceFile("display.txt"), OrientationKey + value + "\n"))
            return DISP_CHANGE_FAILED;
    }
    AppendDeviceJournal(GetTickCount(), "display", value);
    return DISP_CHANGE_SUCCESSFUL;
}

DWORD EmulatedDisplayOrientation()
{
    DeviceLock lock(false);
    const auto text = ReadDeviceFile(DeviceFile("display.txt"));
    const std::string key = OrientationKey;
    if (!text || text->rfind(key, 0) != 0)
        return DMDO_0;
    try {
        const unsigned long value = std::stoul(text->substr(key.size()));
        return IsOrientation(static_cast<DWORD>(value)) ? static_cast<DWORD>(value) : DMDO_0;
    } catch (const std::exception&) {
        return DMDO_0;
    }
}
