#pragma once
#include "platform/wince/windows_types.h"

#include <vector>

// Notification LEDs of the handheld. The emulated device has LedCount LEDs
// (two on a fresh device: a notification LED and, last, the vibrator), kept
// in leds.txt in the device folder.

inline constexpr UINT NLED_COUNT_INFO_ID = 0;
inline constexpr UINT NLED_SETTINGS_INFO_ID = 2;

struct NLED_COUNT_INFO {
    UINT cLeds;
};

struct NLED_SETTINGS_INFO {
    UINT LedNum;
    INT OffOnBlink; // 0 off, 1 on, 2 blink
    LONG TotalCycleTime;
    LONG OnTime;
    LONG OffTime;
    INT MetaCycleOn;
    INT MetaCycleOff;
};

inline constexpr UINT EmulatedLedLimit = 32;

// FALSE for an unknown id or a missing record.
BOOL NLedGetDeviceInfo(UINT infoId, void* output);
// Sets one LED at once; FALSE for an unknown id, a missing record, an LED the
// device does not have or a state other than off, on and blink. Each change is
// journalled as "led<N>" with the state.
BOOL NLedSetDevice(UINT deviceId, void* input);

// Device configuration and state for tests and other processes: the count is
// kept within 0..EmulatedLedLimit; changing it switches every LED off.
UINT EmulatedLedCount();
void SetEmulatedLedCount(UINT count);
INT EmulatedLedState(UINT led);

// One switch of an LED as the journal holds it.
struct LedChange {
    uint32_t Ticks;
    UINT Led;
    INT State;
};
std::vector<LedChange> EmulatedLedChanges();
