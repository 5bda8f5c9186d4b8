/*
 * Wraps the platform's waveform audio API for one device that plays or records. Each Open call
 * stores the callback and tag, builds a PCM format, and opens the device with WaveDeviceCallback
 * and this object as the instance value. Buffers go through a header that is filled and prepared,
 * then written or added, and later unprepared. The Close calls reset the device first, so any
 * queued buffers are returned before the handle closes. WaveDeviceCallback turns each device
 * message back into a call of the stored method with the stored tag.
 */
#include "music/wave_device.h"

#include "platform/wince/waveform.h"

namespace {

// Device messages arrive through a function callback, and WAVE_ALLOWSYNC lets a synchronous device
// be opened too.
constexpr DWORD OpenFlags = CALLBACK_FUNCTION | WAVE_ALLOWSYNC;
constexpr UINT HeaderSize = sizeof(WAVEHDR);

WAVEFORMATEX PcmFormat(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = sampleRate;
    // The product of two 16-bit values needs 32 unsigned bits; the block keeps the low 16.
    format.nBlockAlign = static_cast<WORD>(uint32_t{channels} * bitsPerSample / 8);
    // For example, 2 channels of 16 bits make a 4-byte block, so 44100 Hz gives 176400 bytes per
    // second.
    format.nAvgBytesPerSec = sampleRate * format.nBlockAlign;
    format.wBitsPerSample = bitsPerSample;
    format.cbSize = 0;
    return format;
}

void FillHeader(WAVEHDR* header, void* data, uint32_t length, uint32_t loops)
{
    *header = WAVEHDR{};
    header->lpData = static_cast<LPSTR>(data);
    header->dwBufferLength = length;
    header->dwLoops = loops;
}

} // namespace

void TWaveDevice::Init(TWaveDeviceCallback callback, uintptr_t tag)
{
    Callback = callback;
    Tag = tag;
}

MMRESULT TWaveDevice::OpenOut(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, int32_t deviceId,
                              TWaveDeviceCallback callback, uintptr_t tag)
{
    Init(callback, tag);
    Format = PcmFormat(channels, sampleRate, bitsPerSample);
    // The object must stay at this address while the device is open, because the callback receives
    // it as the instance value.
    return waveOutOpen(&Handle, static_cast<UINT>(deviceId), &Format, &WaveDeviceCallback,
                       reinterpret_cast<DWORD_PTR>(this), OpenFlags);
}

MMRESULT TWaveDevice::PrepareOut(WAVEHDR* header, void* data, uint32_t length, uint32_t loops)
{
    FillHeader(header, data, length, loops);
    return waveOutPrepareHeader(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::UnprepareOut(WAVEHDR* header)
{
    return waveOutUnprepareHeader(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::WriteOut(WAVEHDR* header)
{
    return waveOutWrite(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::ResetOut()
{
    return waveOutReset(Handle);
}

MMRESULT TWaveDevice::CloseOut()
{
    // The reset's result is ignored; only the close result is returned.
    ResetOut();
    return waveOutClose(Handle);
}

MMRESULT TWaveDevice::OpenIn(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample, int32_t deviceId,
                             TWaveDeviceCallback callback, uintptr_t tag)
{
    Init(callback, tag);
    Format = PcmFormat(channels, sampleRate, bitsPerSample);
    return waveInOpen(&Handle, static_cast<UINT>(deviceId), &Format, &WaveDeviceCallback,
                      reinterpret_cast<DWORD_PTR>(this), OpenFlags);
}

MMRESULT TWaveDevice::PrepareIn(WAVEHDR* header, void* data, uint32_t length)
{
    // Input buffers take no loop count.
    FillHeader(header, data, length, 0);
    return waveInPrepareHeader(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::UnprepareIn(WAVEHDR* header)
{
    return waveInUnprepareHeader(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::AddIn(WAVEHDR* header)
{
    return waveInAddBuffer(Handle, header, HeaderSize);
}

MMRESULT TWaveDevice::StartIn()
{
    return waveInStart(Handle);
}

MMRESULT TWaveDevice::StopIn()
{
    return waveInStop(Handle);
}

MMRESULT TWaveDevice::ResetIn()
{
    return waveInReset(Handle);
}

MMRESULT TWaveDevice::CloseIn()
{
    ResetIn();
    return waveInClose(Handle);
}

void WaveDeviceCallback(HWAVE, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2)
{
    const auto* device = reinterpret_cast<const TWaveDevice*>(instance);
    // A message that arrives with no device or no callback set is dropped, and the message id is
    // cut to 16 bits.
    if (device && device->Callback)
        device->Callback.Method(device->Callback.Object, device->Tag, static_cast<uint16_t>(message), param1, param2);
}
