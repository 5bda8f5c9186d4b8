/*
 * Passes each waveIn call to the device open for input under the given handle: OnInput looks the
 * handle up in the table as an input device and calls the matching WaveDevice method, while
 * opening and closing go through the shared OpenWave and CloseWave. A handle that is unknown,
 * already closed or open for output gets MMSYSERR_INVALHANDLE, and no device is touched.
 */
#include "platform/wince/waveform.h"
#include "platform/wince/waveform_device.h"

namespace {

template <class Call>
MMRESULT OnInput(HWAVEIN handle, Call call)
{
    // Holding the shared_ptr keeps the device alive for the whole call, even if another thread
    // closes it and the table drops it meanwhile.
    const std::shared_ptr<WaveDevice> device = FindWaveDevice(handle, WaveDirection::In);
    return device ? call(*device) : MMSYSERR_INVALHANDLE;
}

} // namespace

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, WAVECALLBACK callback,
                    DWORD_PTR instance, DWORD flags)
{
    return OpenWave(WaveDirection::In, handle, deviceId, format, callback, instance, flags);
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    return OnInput(device, [&](WaveDevice& in) { return in.Prepare(header, headerSize); });
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    return OnInput(device, [&](WaveDevice& in) { return in.Queue(header, headerSize); });
}

MMRESULT waveInStart(HWAVEIN device)
{
    return OnInput(device, [](WaveDevice& in) { return in.Start(); });
}

MMRESULT waveInStop(HWAVEIN device)
{
    return OnInput(device, [](WaveDevice& in) { return in.Stop(); });
}

MMRESULT waveInReset(HWAVEIN device)
{
    return OnInput(device, [](WaveDevice& in) { return in.Reset(); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize)
{
    return OnInput(device, [&](WaveDevice& in) { return in.Unprepare(header, headerSize); });
}

MMRESULT waveInClose(HWAVEIN device)
{
    return CloseWave(WaveDirection::In, device);
}
