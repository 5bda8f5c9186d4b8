#include "app/value_helpers.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "music/pitch.h"
#include "music/synth.h"
#include "music/wrapping_int.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The glide step is the interval times Speed over 8192.
constexpr int32_t GlideStepScale = 8192;
// The glide test's loudness margin is Amount plus this.
constexpr int32_t GlideMarginBias = 250;

struct TNoteGains {
    int32_t Left;
    int32_t Right;
};

// Volume x level wraps only beyond gains of 16 million, 20,000 times a
// sample's own level, where every sample but the quietest clips anyway.
TNoteGains NoteGains(const TInstrument& instrument, const TSampleSlot& slot, int32_t volume, int32_t velocity,
                     int32_t pan)
{
    const int32_t level = WrapAdd(WrapAdd(velocity, instrument.VolumeOffset), slot.VolumeOffset);
    const int32_t balance = WrapAdd(WrapAdd(pan, instrument.PanOffset), slot.PanOffset);
    return {WrapMul(volume, WrapSub(level, balance)) / FullVolume,
            WrapMul(volume, WrapAdd(level, balance)) / FullVolume};
}

// The nearest key with data; a tie goes to the lower key, and a key 127 or
// more away never wins, so Key 0 is left when none qualifies.
int32_t NearestSampledKey(const TInstrument& instrument, int32_t note)
{
    int64_t bestDistance = KeyCount - 1;
    int32_t key = 0;
    for (int32_t k = 0; k < KeyCount; ++k) {
        const int64_t distance = std::llabs(int64_t{note} - k);
        if (instrument.Slots[k].Wave.Data != nullptr && distance < bestDistance) {
            bestDistance = distance;
            key = k;
        }
    }
    return key;
}

// The interval times Speed in 64 bits: at low output rates the rates run into
// millions, and a 32-bit product would send the glide the wrong way. Only a
// step that no 32-bit value holds is cut to the nearest one.
int32_t GlideStep(int32_t fromRate, int32_t toRate, int32_t speed)
{
    return SaturateToInt32((int64_t{toRate} - fromRate) * speed / GlideStepScale);
}

} // namespace

void TSynth::NoteOn(int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t duration,
                    int32_t instrumentIndex, int32_t systemIndex, int32_t volume, int32_t pan, int32_t transpose,
                    int32_t octaveShift, int32_t detune, int32_t sustainMode, int32_t pedal, int32_t decayOffset,
                    bool useEffects)
{
    if (Music == nullptr || !Music->Instruments || !Music->Systems) {
        return;
    }
    TInstrument* instrument = Music->Instruments->Items(instrumentIndex);
    const TSystem* system = Music->Systems->Items(systemIndex);
    if (instrument == nullptr || system == nullptr) {
        return;
    }
    const TSynthParams& master = Music->MasterSynth.Params;
    // Wraps only beyond 178 million octaves, far from any note a key can play.
    const int32_t note = WrapAdd(WrapAdd(OctavePitch(pitch, octave), OctavePitch(transpose, octaveShift)),
                                 OctavePitch(master.Transpose, master.Octave));
    const int32_t key = NearestSampledKey(*instrument, note);
    TSampleSlot& slot = instrument->Slots[key];
    const TNoteGains gains = NoteGains(*instrument, slot, volume, velocity, pan);
    const int32_t decay = WrapAdd(instrument->Decay, decayOffset);

    // The tuning table follows the transposed key; the ratio of the rates is formed first.
    const auto rateFor = [&](int32_t sampleKey) {
        const int32_t base = WrapAdd(WrapAdd(WrapAdd(UnityRate, slot.Detune), detune), master.Detune);
        const double frequency = TunedFrequency(note, sampleKey, WrapAdd(transpose, master.Transpose), system->Tuning,
                                                static_cast<double>(base));
        return RoundLow32(frequency * (static_cast<double>(slot.Wave.SamplesPerSec) / static_cast<double>(SampleRate)));
    };

    const TSynthEffect& glide = Effects.Glide;
    if (glide.Enabled && VoiceCount > 0) {
        TVoice& last = Voices[VoiceCount - 1];
        const bool heldAsAsked = !glide.HeldOnly || !last.Released;
        const bool pedalAsAsked = !glide.PedalOnly || pedal != 0;
        const bool nearEnough = std::llabs(int64_t{last.Note} - note) <= glide.Depth / 4;
        // Wraps only where the gains of NoteGains would.
        const int64_t loudness = WrapMul(volume, velocity) / FullVolume;
        const bool quietEnough =
            loudness - (int64_t{glide.Amount} + GlideMarginBias) < int64_t{last.GainL} + last.GainR;
        if (heldAsAsked && pedalAsAsked && nearEnough && quietEnough) {
            // The same sample plays on and slides to the new pitch.
            last.Id = id;
            last.Released = false;
            // In 64 bits: three times a decay above 715 million would wrap to a fall.
            const int64_t step = int64_t{decay} * 3;
            last.GainL = static_cast<int32_t>(std::min<int64_t>(last.GainL + step, gains.Left));
            last.GainR = static_cast<int32_t>(std::min<int64_t>(last.GainR + step, gains.Right));
            last.Pedal = pedal;
            last.GlideRate = last.Rate;
            last.Rate = rateFor(last.SlotKey);
            last.GlideStep = GlideStep(last.GlideRate, last.Rate, glide.Speed);
            return;
        }
    }
    AddVoice(id, vkNote, note, key, rateFor(key), duration, gains.Left, gains.Right, decay, instrument->Percussive != 0,
             slot.LoopMode, slot.LoopStart, slot.LoopEnd, sustainMode, pedal, &slot.Wave, useEffects);
}

void TSynth::SimpleNoteOn(int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t instrumentIndex,
                          int32_t systemIndex, int32_t sustain)
{
    NoteOn(id, pitch, octave, velocity, -1, instrumentIndex, systemIndex, FullVolume, 0, 0, 0, 0, sustain, sustain, 0,
           false);
}

void TSynth::SetLastVoiceVelocity(int32_t velocity, int32_t instrumentIndex, int32_t volume, int32_t pan)
{
    if (VoiceCount <= 0 || Music == nullptr || !Music->Instruments) {
        return;
    }
    TVoice& last = Voices[VoiceCount - 1];
    if (last.Kind != vkNote || last.Released || last.SlotKey < 0 || last.SlotKey >= KeyCount) {
        return;
    }
    const TInstrument* instrument = Music->Instruments->Items(instrumentIndex);
    if (instrument == nullptr) {
        return;
    }
    const TNoteGains gains = NoteGains(*instrument, instrument->Slots[last.SlotKey], volume, velocity, pan);
    last.GainL = gains.Left;
    last.GainR = gains.Right;
}
