#include "app/device_record.h"

#include "app/device_settings.h"
#include "platform/host/device_state.h"
#include "platform/host/device_values.h"
#include "platform/host/error_report.h"
#include "platform/host/process_identity.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const RecordFile = "restore.txt";
// Copies that may hold the device at once, so that the record stays within
// the bound of a device file; one more leaves the device alone.
constexpr size_t HolderLimit = 64;

struct StoredRecord {
    TDeviceRecord Record;
    std::vector<ProcessIdentity> Holders;
};

// What this copy's end puts back while it holds the device.
std::optional<TDeviceRecord> ownRecord;

std::string RecordPath()
{
    return DeviceFile(RecordFile);
}

// An entry of this very process is an earlier application object's.
bool RunsElsewhere(const ProcessIdentity& process)
{
    const ProcessIdentity self = CurrentProcessIdentity();
    return !(process.Pid == self.Pid && process.Started == self.Started) && ProcessRuns(process);
}

// Nothing for a missing file or one without a process.
std::optional<StoredRecord> Load()
{
    const auto values = ReadDeviceValues(RecordPath());
    if (!values)
        return std::nullopt;
    StoredRecord stored;
    for (const auto& [key, value] : *values) {
        if (key == "Pid")
            stored.Holders.push_back({static_cast<int>(value), 0});
        else if (key == "Started" && !stored.Holders.empty())
            stored.Holders.back().Started = static_cast<uint64_t>(value);
        else if (key == "AutoOrientation")
            stored.Record.AutoOrientation = static_cast<int32_t>(value);
        else if (key == "Angle")
            stored.Record.Angle = static_cast<int32_t>(value);
        else if (key == "Led")
            stored.Record.Led = static_cast<uint32_t>(value);
    }
    if (stored.Holders.empty()) {
        ReportErrorOnce(RecordPath(), RecordPath() + " names no process; it is not used");
        return std::nullopt;
    }
    return stored;
}

bool Save(const TDeviceRecord& record, const std::vector<ProcessIdentity>& holders)
{
    DeviceValues values;
    if (record.AutoOrientation)
        values.push_back({"AutoOrientation", *record.AutoOrientation});
    if (record.Angle)
        values.push_back({"Angle", *record.Angle});
    if (record.Led)
        values.push_back({"Led", *record.Led});
    for (const auto& holder : holders) {
        values.push_back({"Pid", holder.Pid});
        values.push_back({"Started", static_cast<int64_t>(holder.Started)});
    }
    return WriteDeviceValues(RecordPath(), values);
}

// The copies of the record, but this one, that still run.
std::vector<ProcessIdentity> OthersThatRun(const std::optional<StoredRecord>& stored)
{
    std::vector<ProcessIdentity> others;
    if (stored)
        for (const auto& holder : stored->Holders)
            if (RunsElsewhere(holder))
                others.push_back(holder);
    return others;
}

} // namespace

std::optional<TDeviceRecord> HoldDevice(const TDeviceReader& readDevice)
{
    DeviceLock lock(true);
    if (!lock.Taken())
        return std::nullopt;
    auto stored = Load();
    std::vector<ProcessIdentity> holders = OthersThatRun(stored);
    if (stored && holders.empty()) {
        // Killed or crashed: until this is put back, the device holds their forced values.
        if (!PutDeviceBack(stored->Record)) {
            ReportError("what an ended run left on the device could not be put back; the device is left as it is");
            return std::nullopt;
        }
        unlink(RecordPath().c_str());
        stored.reset();
    }
    const auto found = readDevice();
    if (!found)
        return std::nullopt;
    if (holders.size() >= HolderLimit) {
        ReportError("too many copies hold the device already; this one leaves it as it is");
        return std::nullopt;
    }
    const TDeviceRecord record = stored ? stored->Record : *found;
    holders.push_back(CurrentProcessIdentity());
    if (!Save(record, holders)) {
        ReportError("what the device must get back could not be recorded; the device is left as it is");
        return std::nullopt;
    }
    ownRecord = record;
    return record;
}

bool NoteVibratorInDeviceRecord(uint32_t led)
{
    if (!ownRecord)
        return false;
    if (ownRecord->Led == led)
        return true;
    DeviceLock lock(true);
    if (!lock.Taken())
        return false;
    const auto stored = Load();
    TDeviceRecord record = stored ? stored->Record : *ownRecord;
    record.Led = led;
    std::vector<ProcessIdentity> holders = OthersThatRun(stored);
    holders.push_back(CurrentProcessIdentity());
    if (!Save(record, holders))
        return false;
    ownRecord->Led = led;
    return true;
}

void ReleaseDevice()
{
    if (!ownRecord)
        return;
    const TDeviceRecord own = *ownRecord;
    ownRecord.reset();
    DeviceLock lock(true);
    if (!lock.Taken()) {
        // The record stays, so the next start puts the device back.
        const std::string lockPath = DeviceFile("device.lock");
        ReportErrorOnce(lockPath, lockPath + ": the device is not put back: the program is ending and another "
                                             "process holds this lock; the next start puts it back");
        return;
    }
    const auto stored = Load();
    const std::vector<ProcessIdentity> others = OthersThatRun(stored);
    if (!others.empty()) {
        // A copy that still runs wants the device as it is, and puts it back at its end.
        Save(stored->Record, others);
        return;
    }
    if (PutDeviceBack(stored ? stored->Record : own) && stored)
        unlink(RecordPath().c_str());
}
