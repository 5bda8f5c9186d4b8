#pragma once
#include <cstdint>
#include <optional>

// What a run must put back on the device at its end. It is kept in the
// device folder (restore.txt, with the process) from before the run's first
// change, so that when the run is killed the next start puts it back.
struct TDeviceRecord {
    std::optional<int32_t> AutoOrientation; // written back, when the value exists
    std::optional<int32_t> Angle;           // display orientation applied back
    std::optional<uint32_t> Led;            // the vibrator's LED, switched off
};

// Keeps Record as this process's, unless a record of another process that
// still runs is kept (that one stays, and this process keeps none). False
// when the record could not be written.
bool WriteDeviceRecord(const TDeviceRecord& record);

// Adds the vibrator's LED to this process's record when it has one.
void NoteVibratorInDeviceRecord(uint32_t led);

// Removes this process's record.
void RemoveDeviceRecord();

// The record of a run whose process has gone (killed or crashed), or nothing.
std::optional<TDeviceRecord> DeviceRecordOfEndedRun();

// Removes the record of an ended run, once it has been put back.
void RemoveDeviceRecordOfEndedRun();
