#pragma once
#include "platform/wince/waveform_types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A waveform driver for tests: nothing plays or records by itself. The test
// is the driver: it completes output buffers and fills input buffers one at a
// time, and the messages for them arrive on the test's thread.

// While on, devices open on the test driver instead of SDL audio.
void UseTestWaveBackend(bool on);
// While on, output devices opened from now on pull 10 ms of audio as soon as
// their first buffer is queued, as SDL's thread may; the buffers pulled still
// come back only when the test completes them.
void SetTestWaveEarlyPull(bool on);
// How many output and input devices the test driver has (1 each at first);
// with none, even the default device fails to open.
void SetTestWaveDeviceCount(UINT outputs, UINT inputs);

// Plays the oldest queued output buffer: Played receives its bytes. False when nothing is queued.
bool CompleteTestWaveOut(HWAVEOUT device, std::vector<uint8_t>* played = nullptr);
// Pulls Bytes of output as a real driver does, on the caller's thread, which
// then gets the messages: Pulled receives them, silence where the queue has
// none. False for a handle that is not open output.
bool PullTestWaveOut(HWAVEOUT device, size_t bytes, std::vector<uint8_t>* pulled);
// Records Bytes (at most the buffer's length) into the oldest queued input
// buffer and gives it back. False when nothing is queued or recording is stopped.
bool FillTestWaveIn(HWAVEIN device, const void* data, size_t bytes);

struct TestWaveDeviceState {
    UINT DeviceId;
    WAVEFORMATEX Format;
    size_t Queued;
    bool Started; // input: recording runs
};
// The state of an open device on any driver; nothing for a handle not open.
std::optional<TestWaveDeviceState> TestWaveDevice(HWAVE device);
size_t TestWaveOpenDeviceCount();
