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
    // Held at the lowest gain, which a repeat's gain may reach, rather than
    // wrapped round to the loudest.
    if (ticks % (decay / 100 + 1) == 0) {
        voice.GainL = SaturateToInt32(int64_t{voice.GainL} - 1);
        voice.GainR = SaturateToInt32(int64_t{voice.GainR} - 1);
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
// The count would wrap only after 2^31 steps, 248 days of one held voice.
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
        // A glide heading away (a negative Speed) stops at the end of the range.
        voice.GlideRate = SaturateToInt32(int64_t{voice.GlideRate} + voice.GlideStep);
    }
    voice.CurrentRate = voice.GlideRate;
}

// The phases of vibrato and tremolo wrap only after 2^31 thousandths of a
// radian: at a full turn a step (a Speed of 6,283; faster ones only alias)
// that is 57 minutes of one voice.
int32_t AdvancedPhase(int32_t phase, int32_t speed)
{
    return WrapAdd(phase, speed);
}

// The drift and the sum in 64 bits: Phase x Amount passes 2^31 within a
// held note (a Speed of 300 and an Amount of 1,000 take 72 seconds), and the
// rates themselves come near 2^31.
void ApplyVibrato(TVoice& voice, const TSynthEffect& effect)
{
    voice.VibratoPhase = AdvancedPhase(voice.VibratoPhase, effect.Speed);
    const int32_t swing = RoundLow32(std::sin(voice.VibratoPhase / 1000.0) * effect.Depth);
    const int64_t drift = int64_t{voice.VibratoPhase} * effect.Amount / 10000;
    voice.CurrentRate = SaturateToInt32(int64_t{voice.CurrentRate} + swing + drift);
}

// A and B each fit in 32 bits; their sums with the gain may not.
void ApplyTremolo(TVoice& voice, const TSynthEffect& effect)
{
    voice.TremoloPhase = AdvancedPhase(voice.TremoloPhase, effect.Speed);
    const double s = std::sin(voice.TremoloPhase / 1000.0);
    const int64_t a = RoundLow32(s * effect.Depth);
    const int64_t b = RoundLow32(s * effect.Amount);
    voice.CurrentGainL = SaturateToInt32(voice.CurrentGainL + a - b);
    voice.CurrentGainR = SaturateToInt32(voice.CurrentGainR + a + b);
}

} // namespace

// Index is where the voice stands; a repeat added to a full table drops the
// oldest voice, which moves this one down a place (or removes it, at 0).
void TSynth::ApplyRepeat(int32_t& index)
{
    const TSynthEffect& effect = Effects.Repeat;
    TVoice& voice = Voices[index];
    // Wraps only after 2^31 steps, 248 days of one voice.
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
    // The swing, the gain step and the sums in 64 bits: Depth and Amount may be
    // any 32-bit value, and the count of active steps only grows.
    const double swingRange = static_cast<double>((int64_t{effect.Depth} - 1) * 50);
    const auto swing = static_cast<int64_t>(std::nearbyint(std::sin(v.RepeatSteps / 50.0) * swingRange));
    const int64_t gainStep = int64_t{effect.Amount} * v.RepeatSteps / 100;
    const bool dropsOldest = VoiceCount >= MaxVoices;
    AddVoice(v.Id, v.Kind, v.Note, v.SlotKey, SaturateToInt32(v.Rate + swing), v.Remaining,
             SaturateToInt32(v.StartGainL + gainStep), SaturateToInt32(v.StartGainR + gainStep), v.Decay, v.Percussive,
             v.LoopMode, v.LoopStart, v.LoopEnd, v.SustainMode, v.Pedal, v.Wave, false);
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
