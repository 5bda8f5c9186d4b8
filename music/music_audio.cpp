#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/music_event.h"
#include "platform/wince/tick_count.h"

#include <mutex>

namespace {

// Milliseconds to wait per queued buffer: a little more than the time it plays.
constexpr uint32_t SettleMsPerBuffer = 12;
static_assert(SettleMsPerBuffer > MsPerBuffer);
constexpr int32_t BytesPerFrame = sizeof(TStereoFrame);
constexpr int32_t RecordVelocity = 128;

uint32_t BufferBytes()
{
    return static_cast<uint32_t>(FramesPerBuffer * BytesPerFrame);
}

} // namespace

// Never under EngineLock: the open notices and the first buffers come back
// through the callback, which takes it.
void TMusic::OpenDevices()
{
    if (DevicesOpen)
        return;
    DevicesOpen = true; // so the callback acts on the first buffer that comes back
    const auto callback = TWaveDeviceCallback::Of<&TMusic::WaveCallback>(this);
    const auto tag = reinterpret_cast<uintptr_t>(this);

    OutIndex = 0;
    WaveOut.OpenOut(Channels, SampleRate, BitsPerSample, woDevice, callback, tag);
    for (int32_t i = 0; i < BufferCount; ++i) {
        WaveOut.PrepareOut(&OutHeaders[i], OutBuffers[i], BufferBytes(), 0);
        WaveOut.WriteOut(&OutHeaders[i]);
    }
    Sleep(static_cast<uint32_t>(BufferCount) * SettleMsPerBuffer);

    InIndex = 0;
    WaveIn.OpenIn(Channels, SampleRate, BitsPerSample, wiDevice, callback, tag);
    WaveIn.StartIn();
    for (int32_t i = 0; i < BufferCount; ++i) {
        WaveIn.PrepareIn(&InHeaders[i], InBuffers[i], BufferBytes());
        WaveIn.AddIn(&InHeaders[i]);
    }
    Sleep(static_cast<uint32_t>(BufferCount) * SettleMsPerBuffer);
}

// Never under EngineLock: the resets give queued buffers back through the
// callback, and a callback waiting for the lock would never finish.
void TMusic::CloseDevices()
{
    if (!DevicesOpen)
        return;
    DevicesOpen = false; // the callback ignores everything from now on
    Sleep(static_cast<uint32_t>(BufferCount) * SettleMsPerBuffer);
    Stop();

    WaveOut.ResetOut();
    for (int32_t i = 0; i < BufferCount; ++i)
        WaveOut.UnprepareOut(&OutHeaders[i]);
    WaveOut.CloseOut();

    WaveIn.StopIn();
    WaveIn.ResetIn();
    for (int32_t i = 0; i < BufferCount; ++i)
        WaveIn.UnprepareIn(&InHeaders[i]);
    WaveIn.CloseIn();
}

// On the driver's thread. The buffer that came back is always the next in
// turn, so the header the message carries is not needed.
void TMusic::WaveCallback(uintptr_t, uint16_t msg, uintptr_t, uintptr_t)
{
    if (!DevicesOpen)
        return;
    if (msg == MM_WOM_DONE) {
        {
            std::lock_guard lock(EngineLock);
            Clock += MsPerBuffer;
            RenderBuffer(OutBuffers[OutIndex], FramesPerBuffer);
        }
        WaveOut.WriteOut(&OutHeaders[OutIndex]);
        OutIndex = (OutIndex + 1) % BufferCount;
    } else if (msg == MM_WIM_DATA) {
        {
            std::lock_guard lock(EngineLock);
            Tracks->RecordAudio(ekAudio, InBuffers[InIndex], FramesPerBuffer, RecordVelocity);
        }
        WaveIn.AddIn(&InHeaders[InIndex]);
        InIndex = (InIndex + 1) % BufferCount;
    }
}
