#pragma once

// The vibrator is the device's last notification LED. A device without LEDs
// does not vibrate.
void VibrateOn();
void VibrateOff();
