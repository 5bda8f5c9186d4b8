/*
 * Passes each waveOut call to the device open for output under the handle through OnOutput, while
 * opening and closing go through the shared OpenWave and CloseWave. A handle that is unknown,
 * closed or open for input gets MMSYSERR_INVALHANDLE.
 */
#include "platform/wince/waveform.h"
#include "platform/wince/waveform_device.h"

namespace {

template <class Call>
MMRESULT OnOutput(HWAVEOUT handle, Call call)
{
    // Holding the shared_ptr keeps the device alive through the call, even if it is closed and
    // forgotten on another thread meanwhile.
    const std::shared_ptr<WaveDevice> device = FindWaveDevice(handle, WaveDirection::Out);
    return device ? call(*device) : MMSYSERR_INVALHANDLE;
}

} // namespace

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format, WAVECALLBACK callback,
                     DWORD_PTR instance, DWORD flags)
{
    return OpenWave(WaveDirection::Out, handle, deviceId, format, callback, instance, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    return OnOutput(device, [&](WaveDevice& out) { return out.Prepare(header, headerSize); });
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    return OnOutput(device, [&](WaveDevice& out) { return out.Queue(header, headerSize); });
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    return OnOutput(device, [](WaveDevice& out) { return out.Reset(); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize)
{
    return OnOutput(device, [&](WaveDevice& out) { return out.Unprepare(header, headerSize); });
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    return CloseWave(WaveDirection::Out, device);
}
