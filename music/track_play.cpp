#include "music/music.h"
#include "music/track.h"
#include "music/wrapping_int.h"

namespace {

constexpr int32_t PitchClasses = 12;

// The lowest pitch class set in a chord mask; -1 when none of bits 0..11 is.
int32_t ChordRoot(int32_t chordMask)
{
    for (int32_t c = 0; c < PitchClasses; ++c)
        if ((chordMask >> c) & 1)
            return c;
    return -1;
}

// A note-on is played only while it has not ended; one of no length always,
// one of negative length never.
bool IsPlayed(const TMusicEvent& event, int32_t elapsed)
{
    if (event.Kind != ekNoteOn || event.Duration == 0)
        return true;
    if (event.Duration < 0)
        return false;
    return int64_t{event.Time} + event.Duration >= elapsed;
}

} // namespace

bool TTrack::PlayUntil(int32_t time, const TSection* section, int32_t chordMask)
{
    bool result = true;
    if (Cursor == 0)
        result = FetchEvent();
    const int32_t elapsed = WrapSub(time, StartTime);
    int32_t root = ChordRoot(chordMask);
    if (root >= 0 && Owner && Owner->Instruments->Items(InstrumentIndex)->FixedPitch != 0)
        root = -1;
    while (elapsed >= Current.Time) {
        if (root >= 0 && Current.Kind != ekAudio)
            Current.Pitch = TransposeNote(Current.Pitch, root - MinPitch % PitchClasses, IsWhiteKey(root));
        if (IsPlayed(Current, elapsed))
            DoEvent(Current.Kind, Current.Id, Current.Pitch, 0, Current.Velocity, Current.Duration, Current.Wave);
        // Once the list has run out, the track plays on while its last note sounds.
        result = FetchEvent() || Synth.HasVoice(Current.Id);
        // The list's last event, fetched here, waits for the next call even when due.
        if (Cursor >= EventCount())
            break;
    }
    if (section && section->FixedLength) {
        result = elapsed < section->Length;
        if (!result)
            Synth.ReleaseAll();
    }
    return result;
}
