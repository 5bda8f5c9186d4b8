#pragma once
#include "app/app.h"
#include "platform/wince/registry_store.h"

#include <cstdint>
#include <optional>

// The device's AutoOrientation value now; nothing when it is missing or not an integer.
inline std::optional<uint32_t> AutoOrientationNow()
{
    const auto value = RegistryReadValue(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue);
    return value.Type == RegistryType::Integer ? std::optional<uint32_t>(value.Integer) : std::nullopt;
}
