#include "music/synth.h"
#include "music/wrapping_int.h"

#include <cmath>
#include <cstdlib>

namespace {

// A repeat every RepeatInterval div Speed active steps.
constexpr int32_t RepeatInterval = 5000;

bool IsSustained(const TVoice& voice)
{
    return (voice.SustainMode == -1 ? voice.Pedal : voice.SustainMode) != 0;
}

int32_t DecayGain(int32_t gain, int64_t divisor)
{
    return static_cast<int32_t>(gain - gain / divisor);
}

void Decay(TVoice& voice, int32_t ticks)
{
    // Every voice of one synthesiser loses this 1 in the same steps.
    const int32_t decay = voice.Decay > 0 ? voice.Decay : 1;
    if (ticks % (decay / 100 + 1) == 0) {
        voice.GainL = WrapSub(voice.GainL, 1);
        voice.GainR = WrapSub(voice.GainR, 1);
    }
    int64_t divisor;
    if (voice.Released && !IsSustained(voice)) {
        divisor = 8;
    } else if (voice.LoopMode != 0) {
        divisor = decay;
    } else {
        divisor = int64_t{decay} * 3;
    }
    voice.GainL = DecayGain(voice.GainL, divisor);
    voice.GainR = DecayGain(voice.GainR, divisor);
}

// Counts the held steps of one effect; true when the effect acts in this step.
bool EffectActs(const TSynthEffect& effect, const TVoice& voice, int32_t& heldTicks)
{
    if ((!effect.PedalOnly || voice.Pedal != 0) && !voice.Released) {
        heldTicks = WrapAdd(heldTicks, 1);
    }
    if (effect.HeldOnly && voice.Released) {
        return false;
    }
    return heldTicks > effect.Delay;
}

void ApplyGlide(TVoice& voice)
{
    if (voice.GlideRate == 0) {
        return;
    }
    const int64_t distance = std::llabs(int64_t{voice.GlideRate} - voice.CurrentRate);
    if (distance < std::llabs(int64_t{voice.GlideStep})) {
        voice.GlideRate = voice.CurrentRate;
    } else {
        voice.GlideRate = WrapAdd(voice.GlideRate, voice.GlideStep);
    }
    voice.CurrentRate = voice.GlideRate;
}

void ApplyVibrato(TVoice& voice, const TSynthEffect& effect)
{
    voice.VibratoPhase = WrapAdd(voice.VibratoPhase, effect.Speed);
    const int32_t swing = RoundLow32(std::sin(voice.VibratoPhase / 1000.0) * effect.Depth);
    const int32_t drift = WrapMul(voice.VibratoPhase, effect.Amount) / 10000;
    voice.CurrentRate = WrapAdd(voice.CurrentRate, WrapAdd(swing, drift));
}

void ApplyTremolo(TVoice& voice, const TSynthEffect& effect)
{
    voice.TremoloPhase = WrapAdd(voice.TremoloPhase, effect.Speed);
    const double s = std::sin(voice.TremoloPhase / 1000.0);
    const int32_t a = RoundLow32(s * effect.Depth);
    const int32_t b = RoundLow32(s * effect.Amount);
    voice.CurrentGainL = WrapAdd(voice.CurrentGainL, WrapSub(a, b));
    voice.CurrentGainR = WrapAdd(voice.CurrentGainR, WrapAdd(a, b));
}

} // namespace

// Index is where the voice stands; a repeat added to a full table drops the
// oldest voice, which moves this one down a place (or removes it, at 0).
void TSynth::ApplyRepeat(int32_t& index)
{
    const TSynthEffect& effect = Effects.Repeat;
    TVoice& voice = Voices[index];
    voice.RepeatSteps = WrapAdd(voice.RepeatSteps, 1);
    // A Speed of 0 asks for no repeats; beyond RepeatInterval it asks for one every step.
    if (effect.Speed == 0) {
        return;
    }
    int32_t interval = RepeatInterval / effect.Speed;
    if (interval == 0) {
        interval = 1;
    }
    if (WrapMod(voice.RepeatSteps, interval) != 0) {
        return;
    }
    const TVoice v = voice;
    const int32_t swing =
        RoundLow32(std::sin(v.RepeatSteps / 50.0) * static_cast<double>(WrapMul(WrapSub(effect.Depth, 1), 50)));
    const int32_t gainStep = WrapMul(effect.Amount, v.RepeatSteps) / 100;
    const bool dropsOldest = VoiceCount >= MaxVoices;
    AddVoice(v.Id, v.Kind, v.Note, v.SlotKey, WrapAdd(v.Rate, swing), v.Remaining, WrapAdd(v.StartGainL, gainStep),
             WrapAdd(v.StartGainR, gainStep), v.Decay, v.Percussive, v.LoopMode, v.LoopStart, v.LoopEnd,
             v.SustainMode, v.Pedal, v.Wave, false);
    if (dropsOldest) {
        --index;
    }
}

int32_t TSynth::StepVoice(int32_t index)
{
    {
        TVoice& voice = Voices[index];
        if (voice.Position < 0) {
            voice.Position = 0;
        }
        if (voice.Kind == vkNote) {
            if (voice.Remaining > 0) {
                voice.Remaining = WrapSub(voice.Remaining, 10);
                if (voice.Remaining <= 0) {
                    voice.Released = true;
                }
            }
            if (voice.Released || voice.Percussive) {
                Decay(voice, Ticks);
            }
        }
        voice.CurrentRate = voice.Rate;
        voice.CurrentGainL = voice.GainL;
        voice.CurrentGainR = voice.GainR;
    }
    if (Voices[index].UseEffects) {
        if (Effects.Repeat.Enabled && EffectActs(Effects.Repeat, Voices[index], Voices[index].RepeatTicks)) {
            ApplyRepeat(index);
            if (index < 0) {
                return 0;
            }
        }
        TVoice& voice = Voices[index];
        if (Effects.Glide.Enabled && EffectActs(Effects.Glide, voice, voice.GlideTicks)) {
            ApplyGlide(voice);
        }
        if (Effects.Vibrato.Enabled && EffectActs(Effects.Vibrato, voice, voice.VibratoTicks)) {
            ApplyVibrato(voice, Effects.Vibrato);
        }
        if (Effects.Tremolo.Enabled && EffectActs(Effects.Tremolo, voice, voice.TremoloTicks)) {
            ApplyTremolo(voice, Effects.Tremolo);
        }
    }
    TVoice& voice = Voices[index];
    if (voice.CurrentRate < 1) {
        voice.CurrentRate = 1;
    }
    if (voice.CurrentGainL < 0) {
        voice.CurrentGainL = 0;
    }
    if (voice.CurrentGainR < 0) {
        voice.CurrentGainR = 0;
    }
    if (voice.CurrentGainL == 0 && voice.CurrentGainR == 0) {
        RemoveVoiceAt(index);
        return index;
    }
    return index + 1;
}
