#include "music/transpose_note.h"

#include "app/value_helpers.h"
#include "music/pitch.h"

#include <algorithm>

namespace {

constexpr int32_t HighestNote = 127;
// Seven white-key steps, fourteen Steps, lead from a white key to the same key
// an octave lower.
constexpr int32_t OctaveSteps = 14;

int32_t StepWhiteKeysUp(int32_t note, int32_t steps)
{
    // Above the highest note the result is clamped anyway, so the walk stops.
    while (steps > 0 && note < HighestNote) {
        steps -= 2;
        note += DiatonicUp[note % OctaveSemitones];
    }
    return note;
}

int32_t StepWhiteKeysDown(int32_t note, int32_t steps)
{
    // Whole octaves in one go, so a huge Steps from a stored event cannot keep
    // the audio thread walking; only octaves that stay at or above 0 are taken.
    if (steps <= -(OctaveSteps - 1)) {
        const int64_t octaves =
            std::min<int64_t>((-int64_t{steps} - (OctaveSteps - 1)) / OctaveSteps + 1, note / OctaveSemitones);
        note -= static_cast<int32_t>(octaves * OctaveSemitones);
        steps += static_cast<int32_t>(octaves * OctaveSteps);
    }
    while (steps < 0) {
        steps += 2;
        note += DiatonicDown[note % OctaveSemitones];
        if (note < 0)
            break;
    }
    return note;
}

} // namespace

int32_t TransposeNote(int32_t note, int32_t steps, bool diatonic)
{
    if (steps != 0 && diatonic && IsWhiteKey(note))
        note = steps > 0 ? StepWhiteKeysUp(note, steps) : StepWhiteKeysDown(note, steps);
    else
        note = static_cast<int32_t>(std::clamp<int64_t>(int64_t{note} + steps, 0, HighestNote));
    return ClampValue(note, 0, HighestNote);
}
