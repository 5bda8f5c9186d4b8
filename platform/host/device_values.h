#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The device's small state files (what to put back, the display, the LEDs)
// are lines of Key=number, in order; a key may come more than once.
struct DeviceValue {
    std::string Key;
    int64_t Number = 0;
};
using DeviceValues = std::vector<DeviceValue>;

// The Key=number lines of Text; other lines are passed over.
DeviceValues DeviceValuesOf(const std::string& text);

// The file's Key=number lines, read with the device files' small bound;
// other lines are passed over. Nothing for a file that is missing or cannot
// be read.
std::optional<DeviceValues> ReadDeviceValues(const std::string& path);

// Values as a file holds them, one Key=number line each.
std::string DeviceValuesText(const DeviceValues& values);

// Replaces the file with Values, one Key=number line each.
bool WriteDeviceValues(const std::string& path, const DeviceValues& values);

// The first number under Key, if any.
std::optional<int64_t> FindDeviceValue(const DeviceValues& values, const std::string& key);
