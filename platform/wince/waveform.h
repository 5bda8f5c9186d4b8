#pragma once
#include "platform/wince/waveform_types.h"

// The handheld's waveform-audio interface. Buffers queued on a device come
// back in the order queued, one message each, once played or filled; a reset
// gives every queued buffer back at once. Messages arrive on the driver's
// thread, the open, close and reset notices while the caller is still inside
// the call. From inside a callback only waveOutWrite and waveInAddBuffer may be
// called.
//
// The open calls check, in this order: the handle and format addresses, the
// flags and callback, the format (PCM, 1 or 2 channels of 8 or 16 bits, 100 to
// 192,000 Hz, consistent block and byte rate), the device id, then the driver.
// A failed open leaves a handle of 0, which every call refuses.

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format, WAVECALLBACK callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutClose(HWAVEOUT device);

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, WAVECALLBACK callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInClose(HWAVEIN device);
