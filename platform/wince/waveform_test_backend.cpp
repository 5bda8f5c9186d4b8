/*
 * Implements the test driver, a backend whose streams play and record nothing by themselves, so
 * the test drives each device through WaveDevice methods on its own thread. One shared
 * TestWaveBackend holds device counts and an early-pull switch, read atomically, which decide what
 * each later Open accepts and how its stream behaves. UseTestWaveBackend makes new devices open on
 * it. The helpers look the device up by handle and direction, so they fail for a handle not open
 * in that direction.
 */
#include "platform/wince/waveform_test_backend.h"

#include "platform/wince/waveform_device.h"

#include <atomic>
#include <vector>

namespace {

// With early pulls on, output is pulled as a real driver may: at once when
// it starts, 10 ms of audio, before the opener has queued the rest.
class TestWaveStream final : public WaveStream {
public:
    TestWaveStream(WaveDevice& device, bool earlyPull) : device_(device), earlyPull_(earlyPull) {}

    void Run(bool on) override
    {
        // Only starting an output stream with early pulls on does anything here; stopping, input
        // streams and early pulls off do nothing.
        if (!on || !earlyPull_ || device_.Direction() != WaveDirection::Out)
            return;
        // nAvgBytesPerSec / 100 is 10 ms of audio: for 44100 Hz 16-bit stereo that is 176400 / 100
        // = 1764 bytes.
        std::vector<uint8_t> pulled(device_.Format().nAvgBytesPerSec / 100);
        device_.Play(pulled.data(), pulled.size());
    }

private:
    WaveDevice& device_;
    const bool earlyPull_;
};

class TestWaveBackend final : public WaveBackend {
public:
    WaveOpenResult Open(WaveDirection direction, UINT deviceId, const WAVEFORMATEX&, WaveDevice& device) override
    {
        const UINT count = direction == WaveDirection::Out ? outputs : inputs;
        if (count == 0)
            return {MMSYSERR_NODRIVER, "the test driver has no device", nullptr};
        // WAVE_MAPPER is accepted whenever at least one device exists; any other id must be below
        // the count.
        if (deviceId != WAVE_MAPPER && deviceId >= count)
            return {MMSYSERR_BADDEVICEID, "no such test device", nullptr};
        // earlyPull is read at this point, so changing it later affects only devices opened
        // afterwards.
        return {MMSYSERR_NOERROR, {}, std::make_unique<TestWaveStream>(device, earlyPull)};
    }

    std::atomic<bool> earlyPull{false};
    std::atomic<UINT> outputs{1};
    std::atomic<UINT> inputs{1};
};

TestWaveBackend& TheTestBackend()
{
    static TestWaveBackend backend;
    return backend;
}

} // namespace

void UseTestWaveBackend(bool on)
{
    SetWaveBackend(on ? &TheTestBackend() : nullptr);
}

void SetTestWaveEarlyPull(bool on)
{
    TheTestBackend().earlyPull = on;
}

void SetTestWaveDeviceCount(UINT outputs, UINT inputs)
{
    TheTestBackend().outputs = outputs;
    TheTestBackend().inputs = inputs;
}

bool CompleteTestWaveOut(HWAVEOUT device, std::vector<uint8_t>* played)
{
    const std::shared_ptr<WaveDevice> out = FindWaveDevice(device, WaveDirection::Out);
    return out && out->PlayNext(played);
}

bool PullTestWaveOut(HWAVEOUT device, size_t bytes, std::vector<uint8_t>* pulled)
{
    const std::shared_ptr<WaveDevice> out = FindWaveDevice(device, WaveDirection::Out);
    if (!out)
        return false;
    // The vector is sized to Bytes first, so Play writes exactly that many bytes into it.
    pulled->resize(bytes);
    out->Play(pulled->data(), bytes);
    return true;
}

bool FillTestWaveIn(HWAVEIN device, const void* data, size_t bytes)
{
    const std::shared_ptr<WaveDevice> in = FindWaveDevice(device, WaveDirection::In);
    return in && in->RecordNext(data, bytes);
}

std::optional<TestWaveDeviceState> TestWaveDevice(HWAVE device)
{
    // A handle belongs to one direction only, so trying output and then input finds it either way.
    std::shared_ptr<WaveDevice> open = FindWaveDevice(device, WaveDirection::Out);
    if (!open)
        open = FindWaveDevice(device, WaveDirection::In);
    if (!open)
        return std::nullopt;
    return TestWaveDeviceState{open->DeviceId(), open->Format(), open->QueuedCount(), open->Started()};
}

size_t TestWaveOpenDeviceCount()
{
    return OpenWaveDeviceCount();
}
