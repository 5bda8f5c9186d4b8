#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// What the device must get back once no copy of the program holds it any
// more. It is kept in the device folder (restore.txt) from before the first
// change, with every copy that holds the device (each by its process and the
// time it started), so that the last copy to end puts it back, and the next
// start does when they were all killed.
struct TDeviceRecord {
    std::optional<int32_t> AutoOrientation; // the user's value, written back when the value exists
    std::optional<int32_t> Angle;           // display orientation applied back
    std::optional<uint32_t> Led;            // the vibrator's LED, switched off
};

// What the device holds now that the end must put back; nothing when that
// cannot be known.
using TDeviceReader = std::function<std::optional<TDeviceRecord>()>;

// Makes this copy one of those that hold the device, in one step under the
// device lock. When every copy the record names has ended, what they left is
// put back first. When a copy that runs holds the device, the device shows
// its forced values, so the user's are the record's, which this copy joins;
// otherwise ReadDevice tells them and they are recorded. Gives what the end
// puts back, or nothing when this copy must leave the device alone: an ended
// run's record that could not be put back, a device that cannot be read, or a
// record that cannot be written.
std::optional<TDeviceRecord> HoldDevice(const TDeviceReader& readDevice);

// Adds the vibrator's LED to the record, so that a killed run's is switched
// off by the next start. False when this copy holds no record or it could not
// be written: the LED must then stay off.
bool NoteVibratorInDeviceRecord(uint32_t led);

// This copy holds the device no more. When no other copy that runs holds it,
// the record is put back and removed; it is kept for the next start when the
// user's AutoOrientation could not be written back.
void ReleaseDevice();
