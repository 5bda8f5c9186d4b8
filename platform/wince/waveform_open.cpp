/*
 * Keeps the table of open devices and runs the open and close steps that both directions share.
 * OpenWave checks the flags, callback and format, builds a WaveDevice and lets the current backend
 * open a stream for it. Only after that does it register a handle, attach the stream and send the
 * open notice. CloseWave lets the device begin closing, drops it from the table so that later
 * lookups fail, and then sends the close notice.
 */
#include "platform/wince/waveform_device.h"

#include <atomic>
#include <map>

namespace {

std::mutex tableMutex;
std::map<HWAVE, std::shared_ptr<WaveDevice>> openDevices;
HWAVE lastHandle = 0;

std::atomic<WaveBackend*> chosenBackend{nullptr};

// A flag bit outside the callback type and WAVE_ALLOWSYNC makes OpenWave refuse with
// MMSYSERR_INVALFLAG.
constexpr DWORD KnownOpenFlags = CALLBACK_TYPEMASK | WAVE_ALLOWSYNC;
constexpr DWORD MinRate = 100;
constexpr DWORD MaxRate = 192000;

bool PlayableFormat(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM)
        return false;
    if (format.nChannels < 1 || format.nChannels > 2)
        return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16)
        return false;
    if (format.nSamplesPerSec < MinRate || format.nSamplesPerSec > MaxRate)
        return false;
    // Bytes per frame. For example, 2 channels of 16 bits give 4, so a 22050 Hz stereo format must
    // state nBlockAlign 4 and nAvgBytesPerSec 88200.
    const DWORD block = format.nChannels * format.wBitsPerSample / 8;
    return format.nBlockAlign == block && format.nAvgBytesPerSec == format.nSamplesPerSec * block;
}

} // namespace

WaveBackend& CurrentWaveBackend()
{
    // The pointer is read once into a local, so a SetWaveBackend on another thread cannot switch
    // backends between the test and the use.
    WaveBackend* backend = chosenBackend;
    return backend ? *backend : SdlWaveBackend();
}

void SetWaveBackend(WaveBackend* backend)
{
    chosenBackend = backend;
}

HWAVE RegisterWaveDevice(std::shared_ptr<WaveDevice> device)
{
    std::lock_guard lock(tableMutex);
    // Handles are not reused while the layer lives, so a stale one is refused.
    do
        ++lastHandle;
    while (lastHandle == 0 || openDevices.count(lastHandle));
    openDevices.emplace(lastHandle, std::move(device));
    return lastHandle;
}

std::shared_ptr<WaveDevice> FindWaveDevice(HWAVE handle, WaveDirection direction)
{
    std::lock_guard lock(tableMutex);
    const auto found = openDevices.find(handle);
    if (found == openDevices.end() || found->second->Direction() != direction)
        return nullptr;
    return found->second;
}

void ForgetWaveDevice(HWAVE handle)
{
    std::shared_ptr<WaveDevice> device;
    {
        std::lock_guard lock(tableMutex);
        const auto found = openDevices.find(handle);
        if (found == openDevices.end())
            return;
        // The device is moved out under the lock and released when the function returns, so
        // destroying what may be its last reference happens outside the table lock.
        device = std::move(found->second);
        openDevices.erase(found);
    }
}

size_t OpenWaveDeviceCount()
{
    std::lock_guard lock(tableMutex);
    return openDevices.size();
}

MMRESULT OpenWave(WaveDirection direction, HWAVE* handle, UINT deviceId, const WAVEFORMATEX* format,
                  WAVECALLBACK callback, DWORD_PTR instance, DWORD flags)
{
    if (handle)
        *handle = 0;
    if (!handle || !format)
        return MMSYSERR_INVALPARAM;
    const DWORD callbackType = flags & CALLBACK_TYPEMASK;
    if ((flags & ~KnownOpenFlags) != 0 || (callbackType != CALLBACK_NULL && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALFLAG;
    if (callbackType == CALLBACK_FUNCTION && !callback)
        return MMSYSERR_INVALPARAM;
    if (!PlayableFormat(*format))
        return WAVERR_BADFORMAT;

    auto device = std::make_shared<WaveDevice>(direction, deviceId, *format,
                                               callbackType == CALLBACK_FUNCTION ? callback : nullptr, instance);
    WaveOpenResult opened = CurrentWaveBackend().Open(direction, deviceId, *format, *device);
    if (opened.code != MMSYSERR_NOERROR)
        return opened.code;
    // A handle is taken only once the backend has accepted, so a refused open leaves nothing in
    // the table; the open notice comes last, after the device has its handle and stream.
    const HWAVE registered = RegisterWaveDevice(device);
    device->Attach(registered, std::move(opened.stream));
    *handle = registered;
    device->NotifyOpen();
    return MMSYSERR_NOERROR;
}

MMRESULT CloseWave(WaveDirection direction, HWAVE handle)
{
    const std::shared_ptr<WaveDevice> device = FindWaveDevice(handle, direction);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    // BeginClose refuses while buffers are still queued, and the device then stays open and
    // findable.
    if (const MMRESULT refused = device->BeginClose(); refused != MMSYSERR_NOERROR)
        return refused;
    ForgetWaveDevice(handle);
    device->NotifyClose();
    return MMSYSERR_NOERROR;
}
