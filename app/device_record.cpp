#include "app/device_record.h"

#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/host/error_report.h"
#include "platform/host/process_identity.h"

#include <string>
#include <unistd.h>

namespace {

const char* const RecordFile = "restore.txt";

struct StoredRecord {
    ProcessIdentity Process;
    TDeviceRecord Record;
};

// The record as the last WriteDeviceRecord of this process kept it.
std::optional<TDeviceRecord> ownRecord;

// Nothing for a missing file or one without a process.
std::optional<StoredRecord> Load()
{
    const auto values = ReadDeviceValues(DeviceFile(RecordFile));
    if (!values)
        return std::nullopt;
    StoredRecord stored;
    for (const auto& [key, value] : *values) {
        if (key == "Pid")
            stored.Process.Pid = static_cast<int>(value);
        else if (key == "Started")
            stored.Process.Started = static_cast<uint64_t>(value);
        else if (key == "AutoOrientation")
            stored.Record.AutoOrientation = static_cast<int32_t>(value);
        else if (key == "Angle")
            stored.Record.Angle = static_cast<int32_t>(value);
        else if (key == "Led")
            stored.Record.Led = static_cast<uint32_t>(value);
    }
    if (stored.Process.Pid <= 0) {
        ReportError(DeviceFile(RecordFile) + " names no process; it is not used");
        return std::nullopt;
    }
    return stored;
}

bool Save(const TDeviceRecord& record)
{
    const ProcessIdentity self = CurrentProcessIdentity();
    std::string text = "Pid=" + std::to_string(self.Pid) + "\nStarted=" + std::to_string(self.Started) + "\n";
    if (record.AutoOrientation)
        text += "AutoOrientation=" + std::to_string(*record.AutoOrientation) + "\n";
    if (record.Angle)
        text += "Angle=" + std::to_string(*record.Angle) + "\n";
    if (record.Led)
        text += "Led=" + std::to_string(*record.Led) + "\n";
    return WriteDeviceFile(DeviceFile(RecordFile), text);
}

bool IsOwn(const ProcessIdentity& process)
{
    const ProcessIdentity self = CurrentProcessIdentity();
    return process.Pid == self.Pid && process.Started == self.Started;
}

} // namespace

bool WriteDeviceRecord(const TDeviceRecord& record)
{
    DeviceLock lock(true);
    const auto stored = Load();
    if (stored && !IsOwn(stored->Process) && ProcessRuns(stored->Process)) {
        ownRecord.reset();
        return true;
    }
    ownRecord = Save(record) ? std::optional<TDeviceRecord>(record) : std::nullopt;
    return ownRecord.has_value();
}

void NoteVibratorInDeviceRecord(uint32_t led)
{
    if (!ownRecord || ownRecord->Led == led)
        return;
    TDeviceRecord record = *ownRecord;
    record.Led = led;
    WriteDeviceRecord(record);
}

void RemoveDeviceRecord()
{
    if (!ownRecord)
        return;
    ownRecord.reset();
    DeviceLock lock(true);
    const auto stored = Load();
    if (stored && IsOwn(stored->Process))
        unlink(DeviceFile(RecordFile).c_str());
}

std::optional<TDeviceRecord> DeviceRecordOfEndedRun()
{
    DeviceLock lock(false);
    const auto stored = Load();
    if (!stored || IsOwn(stored->Process) || ProcessRuns(stored->Process))
        return std::nullopt;
    return stored->Record;
}

void RemoveDeviceRecordOfEndedRun()
{
    DeviceLock lock(true);
    const auto stored = Load();
    if (stored && !IsOwn(stored->Process) && !ProcessRuns(stored->Process))
        unlink(DeviceFile(RecordFile).c_str());
}
