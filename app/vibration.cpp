#include "app/vibration.h"

#include "app/app.h"
#include "app/device_record.h"
#include "platform/host/device_state.h"
#include "platform/host/error_report.h"
#include "platform/wince/nled.h"
#include "platform/wince/tick_count.h"

namespace {

void SetVibrator(INT state, DevicePatience patience)
{
    // One hold of the emulated device's lock for the count, the record and
    // the setting, as a pulse in every game step must cost next to nothing.
    const DeviceLock lock(true, patience);
    if (!lock.Taken())
        return;
    NLED_COUNT_INFO count{};
    NLedGetDeviceInfo(NLED_COUNT_INFO_ID, &count);
    if (count.cLeds == 0)
        return; // LED number -1 names no LED
    NLED_SETTINGS_INFO settings{};
    settings.LedNum = count.cLeds - 1;
    settings.OffOnBlink = state;
    // Only once a killed run's next start would know to switch it off.
    if (state != 0 && !NoteVibratorInDeviceRecord(settings.LedNum)) {
        // Without a device folder there is no LED either, as its report says.
        if (!DeviceDir().empty())
            ReportErrorOnce(VibratorReportKey,
                            "the vibrator's LED could not be recorded for a start after a kill to switch "
                            "off; the vibrator stays off");
        return;
    }
    NLedSetDevice(NLED_SETTINGS_INFO_ID, &settings);
}

} // namespace

// The game's thread does not wait for another process to switch it on, but
// an LED switched on is always switched off.
void VibrateOn()
{
    SetVibrator(1, DevicePatience::Brief);
}

void VibrateOff()
{
    SetVibrator(0, DevicePatience::UntilTheEnd);
}

void TApp::Vibrate(int32_t Milliseconds)
{
    // The whole pulse under one hold, so that its off never waits: a pulse
    // that cannot have the lock soon is left out, and the game keeps its pace.
    const DeviceLock pulse(true, DevicePatience::Brief);
    if (pulse.Taken())
        VibrateOn();
    try {
        Sleep(Milliseconds > 0 ? static_cast<uint32_t>(Milliseconds) : 0);
    } catch (...) {
        if (pulse.Taken())
            VibrateOff();
        throw;
    }
    if (pulse.Taken())
        VibrateOff();
}
