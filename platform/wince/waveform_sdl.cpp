#include "platform/wince/waveform_device.h"

#include <SDL.h>

namespace {

// SDL's audio thread pulls output from, or pushes input into, the device's
// queue; a buffer used up goes back to the client right there, so it can queue
// it again before the next pull.
class SdlWaveStream final : public WaveStream {
public:
    SdlWaveStream(WaveDirection direction, WaveDevice& device) : direction_(direction), device_(device) {}

    ~SdlWaveStream() override
    {
        if (id_ != 0)
            SDL_CloseAudioDevice(id_); // waits for SDL's thread to end
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Run(bool on) override { SDL_PauseAudioDevice(id_, on ? 0 : 1); }

    WaveOpenResult Open(UINT deviceId, const WAVEFORMATEX& format)
    {
        const bool capture = direction_ == WaveDirection::In;
        const char* name = nullptr;
        if (deviceId != WAVE_MAPPER) {
            const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
            if (count < 0 || deviceId >= static_cast<UINT>(count))
                return {MMSYSERR_BADDEVICEID, "no such audio device", nullptr};
            name = SDL_GetAudioDeviceName(static_cast<int>(deviceId), capture ? 1 : 0);
        }
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(format.nSamplesPerSec);
        wanted.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        wanted.channels = static_cast<Uint8>(format.nChannels);
        wanted.samples = PullFrames(format.nSamplesPerSec);
        wanted.callback = &SdlWaveStream::Pull;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        // SDL converts to what the hardware takes, so the client's bytes stay as they are.
        id_ = SDL_OpenAudioDevice(name, capture ? 1 : 0, &wanted, &obtained, 0);
        if (id_ == 0)
            return {MMSYSERR_NODRIVER, SDL_GetError(), nullptr};
        return {};
    }

private:
    // About 10 ms of frames, as a power of two since some drivers want one.
    static Uint16 PullFrames(DWORD rate)
    {
        Uint16 frames = 64;
        while (frames < rate / 100 && frames < 4096)
            frames *= 2;
        return frames;
    }

    static void Pull(void* self, Uint8* stream, int length)
    {
        auto* pulled = static_cast<SdlWaveStream*>(self);
        if (pulled->direction_ == WaveDirection::Out)
            pulled->device_.Play(stream, static_cast<size_t>(length));
        else
            pulled->device_.Record(stream, static_cast<size_t>(length));
    }

    const WaveDirection direction_;
    WaveDevice& device_;
    SDL_AudioDeviceID id_ = 0;
};

class SdlWaveBackendImpl final : public WaveBackend {
public:
    WaveOpenResult Open(WaveDirection direction, UINT deviceId, const WAVEFORMATEX& format, WaveDevice& device) override
    {
        // Termination signals are the program's own (they end it through
        // its normal end); SDL would take them over and drop them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return {MMSYSERR_NODRIVER, SDL_GetError(), nullptr};
        auto stream = std::make_unique<SdlWaveStream>(direction, device);
        WaveOpenResult opened = stream->Open(deviceId, format);
        if (opened.code == MMSYSERR_NOERROR)
            opened.stream = std::move(stream);
        return opened;
    }
};

} // namespace

WaveBackend& SdlWaveBackend()
{
    static SdlWaveBackendImpl backend;
    return backend;
}
