#pragma once
#include "music/instruments.h"
#include "music/kernel_settings.h"
#include "music/music_object.h"
#include "music/synth.h"
#include "music/systems.h"
#include "music/tracks.h"
#include "music/wave_device.h"
#include "platform/wince/waveform_types.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TForm;

// Transport states.
inline constexpr int32_t tsStopped = 0;
inline constexpr int32_t tsPaused = 1;
inline constexpr int32_t tsRecordPaused = 2;
inline constexpr int32_t tsPlaying = 3;
inline constexpr int32_t tsRecording = 4;

// Room for as many buffers as the settings allow.
inline constexpr int32_t EngineBufferCount = MaxBufferCount;

// Engine events; an empty one is not assigned. Sender is the engine, or the
// track collection when the sequencer reports a state.
using TStateChangeEvent = std::function<void(TMusicObject* sender, int32_t state)>;
using TStreamEvent = std::function<void(TMusicObject* sender, TStream& stream)>;

// The root of the music engine: the song model, the master synthesiser, the
// transport, the audio clock and the two wave devices with their buffers.
// The engine is its own Owner.
class TMusic final : public TMusicObject {
public:
    // Builds the engine; with OpenDevices the wave devices are opened at once.
    TMusic(TForm* owner, bool openDevices);
    // Closes the devices, then frees Tracks, Systems and Instruments in this order.
    ~TMusic() override;

    // Only clears Modified; the song stays.
    void Clear() override;
    std::string GetTypeName() const override { return "Music"; }
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    void MergeFromStream(TStream& stream) override;

    // Audio path and transport.
    void OpenDevices();
    void CloseDevices();
    void WaveCallback(uintptr_t tag, uint16_t msg, uintptr_t param1, uintptr_t param2);
    int32_t RenderBuffer(TStereoFrame* buffer, int32_t frames);
    void Play();
    void Pause();
    void Stop();
    bool IsActive() const;

    // Loads a song file; an empty name means FileName. The result is the
    // song's Name, or empty when the file does not exist.
    std::string LoadFromFile(const std::string& fileName);

    std::string Text1;
    std::string Text2;
    std::string Text3;
    std::string Text4;
    uint16_t Reserved = 0;
    int32_t ChannelMode = 0; // 0 stereo, 1 sides swapped, other values mono
    int32_t Tempo = 0;       // percent
    uint8_t ReservedBlock[128] = {};
    TSynth MasterSynth{};
    std::unique_ptr<TInstruments> Instruments;
    std::unique_ptr<TSystems> Systems;
    std::unique_ptr<TTracks> Tracks;
    uint8_t MetronomeBar = 0;
    uint8_t MetronomeBeat = 0;
    uint8_t Modified = 0;
    std::atomic<int32_t> State{tsStopped};
    TWaveDevice WaveOut{};
    TStereoFrame OutBuffers[EngineBufferCount][MaxFramesPerBuffer] = {};
    WAVEHDR OutHeaders[EngineBufferCount] = {};
    int32_t OutIndex = 0;
    TWaveDevice WaveIn{};
    TStereoFrame InBuffers[EngineBufferCount][MaxFramesPerBuffer] = {};
    WAVEHDR InHeaders[EngineBufferCount] = {};
    int32_t InIndex = 0;
    TStateChangeEvent OnStateChange;
    TStreamEvent OnSave;
    TStreamEvent OnLoad;
    TStreamEvent OnMerge;
    TForm* Form = nullptr; // never read by the engine
    std::atomic<bool> DevicesOpen{false};
    int64_t Clock = 0; // ms: MsPerBuffer more for every output buffer played
    std::string FileName;
};

// What the music record stores between its four texts and its instruments:
// the settings above and the master synthesiser's parameters.
inline constexpr int64_t StoredSettingsSize = sizeof(TMusic::Reserved) + sizeof(TMusic::ChannelMode) +
                                              sizeof(TMusic::Tempo) + sizeof(TMusic::ReservedBlock) + StoredSynthSize;
