#pragma once
#include "music/wave_data.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

class TMusic;
class TStream;

inline constexpr int32_t MaxVoices = 128;
inline constexpr int32_t MaxFramesPerBuffer = 480;
// Rates and positions carry 11 fraction bits: 2048 is one source frame per output frame.
inline constexpr int RateFractionBits = 11;
inline constexpr int32_t UnityRate = 1 << RateFractionBits;
// A voice gain of 768 passes a sample unchanged.
inline constexpr int32_t UnityGain = 768;
// Volumes are factors over 128: a track or master volume of 128 leaves its
// gains unchanged.
inline constexpr int32_t FullVolume = 128;

inline constexpr int32_t vkNote = 2;
inline constexpr int32_t vkAudio = 101;

// Stored whole in the music file, reserved bytes included.
struct TSynthParams {
    uint8_t Enabled;
    uint8_t Reserved1[23];
    int32_t Volume;
    int32_t Pan;
    int32_t Transpose;
    int32_t Octave;
    int32_t Detune;
    uint8_t Reserved2[1748];
};
static_assert(sizeof(TSynthParams) == 1792);
static_assert(offsetof(TSynthParams, Volume) == 24);
static_assert(offsetof(TSynthParams, Detune) == 40);

struct TSynthEffect {
    uint8_t Enabled;
    uint8_t Reserved1[19];
    int32_t Delay;
    uint8_t PedalOnly;
    uint8_t HeldOnly;
    uint8_t Reserved2[2];
    int32_t Speed;
    int32_t Depth;
    int32_t Amount;
};
static_assert(sizeof(TSynthEffect) == 40);
static_assert(offsetof(TSynthEffect, Delay) == 20);
static_assert(offsetof(TSynthEffect, PedalOnly) == 24);
static_assert(offsetof(TSynthEffect, Speed) == 28);

struct TSynthEffects {
    TSynthEffect Repeat;
    TSynthEffect Glide;
    TSynthEffect Vibrato;
    TSynthEffect Tremolo;
    uint8_t Reserved[160];
};
static_assert(sizeof(TSynthEffects) == 320);
// What SaveParams stores: the parameters and the effects, whole.
inline constexpr int64_t StoredSynthSize = sizeof(TSynthParams) + sizeof(TSynthEffects);

struct TVoice {
    int32_t Id;
    int32_t Kind;
    int32_t Note;
    int32_t SlotKey;
    int32_t Rate;
    int32_t CurrentRate;
    int32_t Remaining;
    int32_t GainL, GainR;
    int32_t StartGainL, StartGainR;
    int32_t CurrentGainL, CurrentGainR;
    int32_t RepeatTicks, RepeatSteps;
    int32_t GlideTicks, GlideRate, GlideStep;
    int32_t VibratoTicks, VibratoPhase;
    int32_t TremoloTicks, TremoloPhase;
    int32_t Decay;
    uint8_t Percussive;
    uint8_t LoopMode;
    int32_t LoopStart, LoopEnd;
    int32_t SustainMode;
    int32_t Pedal;
    TWaveData* Wave;
    uint8_t Released;
    int32_t Position;
    uint8_t UseEffects;
};

struct TStereoFrame {
    int16_t Left;
    int16_t Right;
};

// The range of a 16-bit sample, which every mix clamps its sums to.
inline constexpr int32_t MinSample = std::numeric_limits<int16_t>::min();
inline constexpr int32_t MaxSample = std::numeric_limits<int16_t>::max();

template <class Sum>
int16_t ClampToSample(Sum sum)
{
    return static_cast<int16_t>(std::clamp<Sum>(sum, MinSample, MaxSample));
}

// The sampling synthesiser held inside every track and once more as the
// engine's master synthesiser. A plain record: its voice table is fixed, so
// nothing here allocates.
struct TSynth {
    TMusic* Music;
    int32_t VoiceCount;
    // Frames at the start of Output that a render without voices cleared and
    // no render has written since (Output is written by Render alone), so
    // that an idle synthesiser clears its block once, not at every buffer.
    int32_t SilentFrames = 0;
    TVoice Voices[MaxVoices];
    // Aligned for the vector stores of the mix.
    alignas(64) TStereoFrame Output[MaxFramesPerBuffer];
    TSynthParams Params;
    TSynthEffects Effects;
    int32_t Ticks;

    void Init(TMusic* music);
    int32_t FindVoice(int32_t id) const;
    bool HasVoice(int32_t id) const;
    void AddVoice(int32_t id, int32_t kind, int32_t note, int32_t slotKey, int32_t rate, int32_t remaining,
                  int32_t gainL, int32_t gainR, int32_t decay, bool percussive, uint8_t loopMode, int32_t loopStart,
                  int32_t loopEnd, int32_t sustainMode, int32_t pedal, TWaveData* wave, bool useEffects);
    void NoteOn(int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t duration, int32_t instrumentIndex,
                int32_t systemIndex, int32_t volume, int32_t pan, int32_t transpose, int32_t octaveShift,
                int32_t detune, int32_t sustainMode, int32_t pedal, int32_t decayOffset, bool useEffects);
    void SimpleNoteOn(int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t instrumentIndex,
                      int32_t systemIndex, int32_t sustain);
    void SetLastVoiceVelocity(int32_t velocity, int32_t instrumentIndex, int32_t volume, int32_t pan);
    void SetSustainAll(int32_t value);
    void NoteOff(int32_t id);
    void ReleaseAll();
    void RemoveVoice(int32_t id);
    void Reset();
    void Render(int32_t frameCount);
    // The parameter block, then the effect block, each stored whole.
    void SaveParams(TStream& stream) const;
    void LoadParams(TStream& stream);

private:
    void RemoveVoiceAt(int32_t index);
    void ReleaseVoices(bool everyId, int32_t id);
    // Steps the voice at Index; returns the index of the next voice to step.
    int32_t StepVoice(int32_t index);
    void ApplyRepeat(int32_t& index);
    void MixVoices(int32_t frameCount);
};
