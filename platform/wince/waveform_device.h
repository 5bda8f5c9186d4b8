#pragma once
#include "platform/wince/waveform_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Inside the waveform layer: one open device with its queue of buffers, shared
// by the interface functions and by the backend that plays or records.

enum class WaveDirection { Out, In };

// The backend's side of one open device. While running it pulls from (output)
// or pushes into (input) the device's queue from its own thread.
class WaveStream {
public:
    virtual ~WaveStream() = default; // returns once the backend no longer touches the device
    // Off returns once a pull or push under way has finished.
    virtual void Run(bool on) = 0;
};

class WaveDevice;

struct WaveOpenResult {
    MMRESULT code = MMSYSERR_NOERROR;
    std::string message; // the library's own words when it refused
    std::unique_ptr<WaveStream> stream;
};

class WaveBackend {
public:
    virtual ~WaveBackend() = default;
    // Device ids 0..N-1 or WAVE_MAPPER; the format is already known to be one the layer plays.
    virtual WaveOpenResult Open(WaveDirection direction, UINT deviceId, const WAVEFORMATEX& format,
                                WaveDevice& device) = 0;
};

// The backend that new devices open on: SDL audio unless a test chose its own.
WaveBackend& CurrentWaveBackend();
void SetWaveBackend(WaveBackend* backend); // nullptr: back to SDL audio
WaveBackend& SdlWaveBackend();

class WaveDevice {
public:
    WaveDevice(WaveDirection direction, UINT deviceId, const WAVEFORMATEX& format, WAVECALLBACK callback,
               DWORD_PTR instance);
    ~WaveDevice();
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;

    WaveDirection Direction() const { return direction_; }
    UINT DeviceId() const { return deviceId_; }
    const WAVEFORMATEX& Format() const { return format_; }
    HWAVE Handle() const { return handle_; }

    // For the interface functions.
    void Attach(HWAVE handle, std::unique_ptr<WaveStream> stream);
    MMRESULT Prepare(WAVEHDR* header, UINT headerSize);
    MMRESULT Unprepare(WAVEHDR* header, UINT headerSize);
    MMRESULT Queue(WAVEHDR* header, UINT headerSize);
    MMRESULT Reset();
    MMRESULT Start();
    MMRESULT Stop();
    // Refuses while buffers are queued; afterwards the device takes no buffer more.
    MMRESULT BeginClose();
    // The open notice; the close notice, once the backend has let go of the
    // device. Output starts pulling at the first buffer queued after the open
    // or a reset, so the opener queues its set before any buffer is played.
    void NotifyOpen();
    void NotifyClose();

    // For backends, on their own thread. Play fills Out with queued output
    // (silence where the queue has none); the device sets the pace: a buffer
    // pulled whole goes back at once, within the same Play, which goes on
    // into it if the client queues it again there; only what the first Play
    // after a start takes waits for the next. Record spreads In over queued
    // input buffers while recording runs; each buffer filled goes back at once.
    void Play(uint8_t* out, size_t bytes);
    void Record(const uint8_t* in, size_t bytes);
    // Test drivers: one whole buffer at a time, whether pulled or not, at
    // once; false when none is queued (or, for input, recording is stopped).
    bool PlayNext(std::vector<uint8_t>* played);
    bool RecordNext(const void* data, size_t bytes);

    size_t QueuedCount();
    bool Started();

private:
    MMRESULT MarkPrepared(WAVEHDR* header, UINT headerSize, bool prepared);
    WAVEHDR* PopHead();
    void Notify(UINT message, DWORD_PTR param1);
    void GiveBack(WAVEHDR* header) { Notify(doneMessage_, reinterpret_cast<DWORD_PTR>(header)); }
    void GiveBackAll(WAVEHDR* first);
    void GiveBackFromDriver(WAVEHDR* first);

    const WaveDirection direction_;
    const UINT deviceId_;
    const WAVEFORMATEX format_;
    const WAVECALLBACK callback_;
    const DWORD_PTR instance_;
    const UINT openMessage_, closeMessage_, doneMessage_;
    HWAVE handle_ = 0;
    std::unique_ptr<WaveStream> stream_;

    std::mutex mutex_;
    // Every header's flags and links change only under the mutex.
    WAVEHDR* head_ = nullptr;
    WAVEHDR* tail_ = nullptr;
    // Output: the first queued buffer not yet pulled whole; its reserved word
    // holds the bytes pulled so far. Those before it have been taken; only the
    // first pull after a start leaves any there.
    WAVEHDR* unpulled_ = nullptr;
    bool pulling_ = false;
    bool pulledSinceStart_ = false;
    size_t queued_ = 0;
    bool started_ = false;
    bool closing_ = false;
};

// The table of open devices. Find gives the device only for a handle of the
// right direction that is still open.
HWAVE RegisterWaveDevice(std::shared_ptr<WaveDevice> device);
std::shared_ptr<WaveDevice> FindWaveDevice(HWAVE handle, WaveDirection direction);
void ForgetWaveDevice(HWAVE handle);
size_t OpenWaveDeviceCount();

// The whole open and close of either direction.
MMRESULT OpenWave(WaveDirection direction, HWAVE* handle, UINT deviceId, const WAVEFORMATEX* format,
                  WAVECALLBACK callback, DWORD_PTR instance, DWORD flags);
MMRESULT CloseWave(WaveDirection direction, HWAVE handle);
