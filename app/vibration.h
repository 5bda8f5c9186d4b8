#pragma once

// The key of the vibrator's report, which a report that the device is left
// alone covers.
inline constexpr const char* VibratorReportKey = "vibrator";

// The vibrator is the device's last notification LED. A device without LEDs
// does not vibrate.
void VibrateOn();
void VibrateOff();
