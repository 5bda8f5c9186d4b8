/*
 * Applies the settings the program forces: display orientation through a display mode change, the
 * AutoOrientation registry integer, and the vibrator LED. PutDeviceBack applies a TDeviceRecord
 * through these. Keys are opened without being created and closed before returning.
 */
#include "app/device_settings.h"

#include "app/app.h"
#include "platform/lcl/registry.h"
#include "platform/wince/display.h"
#include "platform/wince/nled.h"

#include <cstring>

void ApplyDisplayOrientation(int32_t value)
{
    DEVMODEW mode;
    // Zeroed, with only the orientation field flagged, so the call changes nothing else.
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = static_cast<DWORD>(value);
    ChangeDisplaySettingsEx(nullptr, &mode, 0, 0, nullptr);
}

bool WriteAutoOrientation(int32_t value)
{
    TRegistry registry(KEY_ALL_ACCESS);
    registry.SetRootKey(HKEY_CURRENT_USER);
    // A missing key leaves nothing to write and counts as written.
    if (!registry.OpenKey(MotionSensorKey, false))
        return true;
    bool written = true;
    // Only an existing integer is overwritten; a missing value or another type is left and still
    // gives true.
    if (registry.GetDataType(AutoOrientationValue) == rdInteger) {
        try {
            registry.WriteInteger(AutoOrientationValue, value);
        } catch (const ERegistryException&) {
            written = false; // the device keeps its value
        }
    }
    registry.CloseKey();
    return written;
}

std::optional<int32_t> ReadRegistryInteger(uintptr_t root, uint32_t access, const char* key, const char* name)
{
    TRegistry registry(access);
    registry.SetRootKey(root);
    if (!registry.OpenKey(key, false))
        return std::nullopt;
    std::optional<int32_t> value;
    // A missing value gives nullopt.
    if (registry.ValueExists(name)) {
        try {
            value = registry.ReadInteger(name);
        } catch (const ERegistryException&) {
            // another type: treated as missing
        }
    }
    registry.CloseKey();
    return value;
}

bool PutDeviceBack(const TDeviceRecord& record)
{
    // No recorded AutoOrientation counts as written.
    const bool written = !record.AutoOrientation || WriteAutoOrientation(*record.AutoOrientation);
    if (record.Angle)
        ApplyDisplayOrientation(*record.Angle);
    if (record.Led) {
        NLED_SETTINGS_INFO settings{};
        settings.LedNum = *record.Led;
        // Zero switches the LED off.
        settings.OffOnBlink = 0;
        NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
    }
    // Only the AutoOrientation write decides the result.
    return written;
}
