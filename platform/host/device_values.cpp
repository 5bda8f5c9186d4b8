/*
 * Reads and writes the Key=number lines of small device files. DeviceValuesOf splits text with
 * NextLine and keeps each line that ValueOf accepts; reading and writing go through ReadDeviceFile
 * and WriteDeviceFile.
 */
#include "platform/host/device_values.h"

#include "platform/host/device_state.h"
#include "platform/host/user_text.h"

#include <charconv>
#include <string_view>

namespace {

std::optional<DeviceValue> ValueOf(std::string_view line)
{
    const auto equals = line.find('=');
    // The first '=' splits the line and the key must not be empty, so "a=b=1" leaves "b=1" as the
    // number, which is rejected.
    if (equals == std::string_view::npos || equals == 0)
        return std::nullopt;
    const std::string_view number = line.substr(equals + 1);
    DeviceValue value;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value.Number);
    // The whole rest must be one decimal int64: "x=" or "x=5 " is rejected, and so is "x=+5",
    // since from_chars takes no plus sign; a number out of range is rejected too.
    if (number.empty() || error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    value.Key = line.substr(0, equals);
    return value;
}

} // namespace

DeviceValues DeviceValuesOf(const std::string& text)
{
    DeviceValues values;
    size_t at = 0;
    TextLine line;
    while (NextLine(text, at, line))
        if (auto value = ValueOf(line.Text))
            values.push_back(std::move(*value));
    return values;
}

std::optional<DeviceValues> ReadDeviceValues(const std::string& path)
{
    const auto text = ReadDeviceFile(path);
    if (!text)
        return std::nullopt;
    return DeviceValuesOf(*text);
}

std::string DeviceValuesText(const DeviceValues& values)
{
    std::string text;
    for (const auto& value : values)
        text += value.Key + "=" + std::to_string(value.Number) + "\n";
    return text;
}

bool WriteDeviceValues(const std::string& path, const DeviceValues& values)
{
    return WriteDeviceFile(path, DeviceValuesText(values));
}

std::optional<int64_t> FindDeviceValue(const DeviceValues& values, const std::string& key)
{
    for (const auto& value : values)
        if (value.Key == key)
            return value.Number;
    return std::nullopt;
}
