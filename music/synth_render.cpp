#include "app/value_helpers.h"
#include "music/synth.h"
#include "music/wrapping_int.h"

void TSynth::Render(int32_t frameCount)
{
    // Wraps only after 2^31 steps, 248 days of rendering.
    Ticks = WrapAdd(Ticks, 1);
    // Repeats are appended during the step and so are stepped after the
    // voices that were there; a removed voice hands its index to the next.
    int32_t index = 0;
    while (index < VoiceCount) {
        index = StepVoice(index);
    }
    // The output block and the sums hold one buffer of at most 48 kHz.
    MixVoices(ClampValue(frameCount, 0, MaxFramesPerBuffer));
}
