/*
 * Keeps the synthesiser's voices as a packed array of VoiceCount entries in the order they
 * started, the oldest at index 0. Adding appends at the end and evicts from the front once
 * MaxVoices are in use. Removing shifts every later voice down one place. Release only marks
 * voices, except audio voices, which leave at once.
 */
#include "music/synth.h"

#include <cstring>

// A linear search from the oldest voice, so when ids repeat the oldest match wins; -1 when none
// matches.
int32_t TSynth::FindVoice(int32_t id) const
{
    for (int32_t i = 0; i < VoiceCount; ++i) {
        if (Voices[i].Id == id) {
            return i;
        }
    }
    return -1;
}

bool TSynth::HasVoice(int32_t id) const
{
    return FindVoice(id) != -1;
}

void TSynth::AddVoice(int32_t id, int32_t kind, int32_t note, int32_t slotKey, int32_t rate, int32_t remaining,
                      int32_t gainL, int32_t gainR, int32_t decay, bool percussive, uint8_t loopMode, int32_t loopStart,
                      int32_t loopEnd, int32_t sustainMode, int32_t pedal, TWaveData* wave, bool useEffects)
{
    // Eviction shifts every voice down a place, so a caller holding an index, such as ApplyRepeat,
    // must allow for it.
    while (VoiceCount >= MaxVoices) {
        RemoveVoiceAt(0);
    }
    TVoice& voice = Voices[VoiceCount];
    voice = TVoice{};
    voice.Id = id;
    voice.Kind = kind;
    voice.Note = note;
    voice.SlotKey = slotKey;
    voice.Rate = rate;
    voice.Remaining = remaining;
    voice.GainL = gainL;
    voice.GainR = gainR;
    voice.StartGainL = gainL;
    voice.StartGainR = gainR;
    voice.Decay = decay > 0 ? decay : 1;
    voice.Percussive = percussive;
    voice.LoopMode = loopMode;
    voice.LoopStart = loopStart;
    voice.LoopEnd = loopEnd;
    voice.SustainMode = sustainMode;
    voice.Pedal = pedal;
    voice.Wave = wave;
    voice.UseEffects = useEffects;
    ++VoiceCount;
}

void TSynth::RemoveVoiceAt(int32_t index)
{
    // Index must lie in 0..VoiceCount-1; the voices after it move down one place, keeping their
    // order.
    std::memmove(&Voices[index], &Voices[index + 1], sizeof(TVoice) * static_cast<size_t>(VoiceCount - index - 1));
    --VoiceCount;
}

void TSynth::ReleaseVoices(bool everyId, int32_t id)
{
    int32_t i = 0;
    // After a removal i stays put, because the next voice has moved into its place.
    while (i < VoiceCount) {
        TVoice& voice = Voices[i];
        if (everyId || voice.Id == id) {
            voice.Released = true;
            // Recorded audio has no release phase: it stops at once.
            if (voice.Kind == vkAudio) {
                RemoveVoiceAt(i);
                continue;
            }
        }
        ++i;
    }
}

void TSynth::NoteOff(int32_t id)
{
    ReleaseVoices(false, id);
}

void TSynth::ReleaseAll()
{
    ReleaseVoices(true, 0);
}

void TSynth::RemoveVoice(int32_t id)
{
    const int32_t index = FindVoice(id);
    if (index != -1) {
        RemoveVoiceAt(index);
    }
}

void TSynth::Reset()
{
    VoiceCount = 0;
}

void TSynth::SetSustainAll(int32_t value)
{
    for (int32_t i = 0; i < VoiceCount; ++i) {
        Voices[i].Pedal = value;
    }
}
