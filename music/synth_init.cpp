/*
 * Sets a synthesiser's defaults: full volume, centred pan, no transposition, and every effect
 * disabled but preset.
 */
#include "music/synth.h"

namespace {

// Fills every field of one effect except its reserved bytes.
void SetEffect(TSynthEffect& effect, bool enabled, int32_t delay, bool pedalOnly, bool heldOnly, int32_t speed,
               int32_t depth, int32_t amount)
{
    effect.Enabled = enabled;
    effect.Delay = delay;
    effect.PedalOnly = pedalOnly;
    effect.HeldOnly = heldOnly;
    effect.Speed = speed;
    effect.Depth = depth;
    effect.Amount = amount;
}

} // namespace

// Reserved bytes, voice records, Output and Ticks keep their content.
void TSynth::Init(TMusic* music)
{
    Music = music;
    VoiceCount = 0;
    // FullVolume with pan 0 leaves both sides of the mix unscaled when this is the master
    // synthesiser.
    Params.Enabled = 1;
    Params.Volume = FullVolume;
    Params.Pan = 0;
    Params.Transpose = 0;
    Params.Octave = 0;
    Params.Detune = 0;
    SetEffect(Effects.Repeat, false, 30, false, true, 750, 0, 0);
    SetEffect(Effects.Glide, false, 0, false, true, 750, 50, -250);
    SetEffect(Effects.Vibrato, false, 50, false, false, 300, 30, 0);
    SetEffect(Effects.Tremolo, false, 0, false, false, 200, 50, 150);
}
