#pragma once
#include "app/device_record.h"

#include <cstdint>
#include <optional>

// The two device settings that the program forces while it runs.

// Hands orientation V to the display at once, without storing it.
void ApplyDisplayOrientation(int32_t value);

// Writes V to HKEY_CURRENT_USER "ControlPanel\MotionSensor" "AutoOrientation",
// only when that value exists as a 32-bit integer; a value of another type is
// left as it is. False only when the value exists and could not be written.
bool WriteAutoOrientation(int32_t value);

// The value when it exists as a 32-bit integer in a key that opens with
// Access; nothing otherwise (missing key or value, or another type).
std::optional<int32_t> ReadRegistryInteger(uintptr_t root, uint32_t access, const char* key, const char* name);

// Writes back the AutoOrientation value, applies the display orientation and
// switches the vibrator off, each only when the record holds it. False when
// the user's AutoOrientation could not be written back: that is the one thing
// no later run could find out again, so the record must then be kept.
bool PutDeviceBack(const TDeviceRecord& record);
