#pragma once
#include "music/mix_kernels.h"
#include "music/synth.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The arguments of TSynth::AddVoice by name, with the defaults of a held,
// unsustained note at its own pitch and level.
struct TVoiceSetup {
    int32_t Id = 1;
    int32_t Kind = vkNote;
    int32_t Note = 60;
    int32_t SlotKey = 60;
    int32_t Rate = UnityRate;
    int32_t Remaining = 0;
    int32_t GainL = UnityGain;
    int32_t GainR = UnityGain;
    int32_t Decay = 48;
    bool Percussive = false;
    uint8_t LoopMode = 0;
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    int32_t SustainMode = 0;
    int32_t Pedal = 0;
    TWaveData* Wave = nullptr;
    bool UseEffects = false;
};

inline void AddVoice(TSynth& synth, const TVoiceSetup& v)
{
    synth.AddVoice(v.Id, v.Kind, v.Note, v.SlotKey, v.Rate, v.Remaining, v.GainL, v.GainR, v.Decay, v.Percussive,
                   v.LoopMode, v.LoopStart, v.LoopEnd, v.SustainMode, v.Pedal, v.Wave, v.UseEffects);
}

// A synthesiser record on the heap (it is large), zeroed like its owners' and initialised.
inline std::unique_ptr<TSynth> MakeSynth(TMusic* music = nullptr)
{
    auto synth = std::make_unique<TSynth>();
    synth->Init(music);
    return synth;
}

// Sample data owned by the test; frame k holds Sample(k) on both sides unless Right says otherwise.
class TTestWave {
public:
    explicit TTestWave(int32_t frames, const std::function<int16_t(int32_t)>& left,
                       const std::function<int16_t(int32_t)>& right = {})
        : Frames(2 * static_cast<size_t>(frames))
    {
        for (int32_t k = 0; k < frames; ++k) {
            Frames[2 * k] = left(k);
            Frames[2 * k + 1] = right ? right(k) : left(k);
        }
        Wave.SamplesPerSec = 8000;
        Wave.SampleBits = 16;
        Wave.ChannelCount = 2;
        Wave.Length = frames;
        Wave.Data = Frames.data();
    }

    TWaveData Wave;

private:
    std::vector<int16_t> Frames;
};

// Runs Body once with each mixing kernel this processor runs forced on the
// whole mix, then goes back to the usual choice.
template <typename Body>
void ForEachMixKernel(Body body)
{
    for (const TMixKernel& kernel : MixKernels()) {
        if (!kernel.Supported())
            continue;
        UseMixKernel(&kernel);
        body(kernel);
    }
    UseMixKernel(nullptr);
}
