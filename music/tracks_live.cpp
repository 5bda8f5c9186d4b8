/*
 * Routes live keyboard and audio input to the armed tracks. LiveEvent passes each event to every
 * armed track whose key range holds it, sounding notes at once and, while recording, storing them
 * at the song position. Chord tracks instead collect held keys into ChordKeys and emit a chord
 * when three or four keys are held. RecordAudio hands the incoming frames to every armed audio
 * track, and does so only while recording.
 */
#include "music/tracks.h"

#include "music/music.h"
#include "music/pitch.h"
#include "music/queue_index.h"

#include <bit>

namespace {

constexpr int32_t PedalPitch = 32;
constexpr int32_t ChordCycle = 24;
constexpr uint32_t ChordKeyBits = (1u << ChordCycle) - 1;

// Ids that routing gives carry the track index, so that played-back chord
// events address the track's own queue. Unsigned arithmetic wraps as intended.
int32_t RoutedId(int32_t trackIndex, int32_t eventCount)
{
    // For example, track 2 holding 5 events gets the id 2 * IdsPerQueue + 5 * 65536 + 1.
    return static_cast<int32_t>(static_cast<uint32_t>(trackIndex) * static_cast<uint32_t>(IdsPerQueue) +
                                static_cast<uint32_t>(eventCount) * 65536u + 1u);
}

} // namespace

int32_t TTracks::CountChordKeys() const
{
    return std::popcount(ChordKeys & ChordKeyBits);
}

void TTracks::LiveEvent(int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity)
{
    // The key that DoEvent sounds, so a wrapped key is tested as it plays.
    const int32_t key = OctavePitch(pitch, octave);
    const bool recording = Owner->State == tsRecording;
    const int32_t count = CountOf(-1);
    for (int32_t i = 0; i < count; ++i) {
        TTrack& track = *Items(i);
        if (!track.Armed)
            continue;
        // An event with pitch -1 passes every key range; any other must fall within
        // LowKey..HighKey.
        if (pitch != -1 && (key < track.LowKey || key > track.HighKey))
            continue;
        switch (track.Kind) {
        case tkSilent:
        case tkNotes: {
            // Pedal events are sent with PedalPitch in place of the incoming pitch.
            const int32_t eventPitch = (kind == ekPedalUp || kind == ekPedalDown) ? PedalPitch : pitch;
            // Each track gets its own id for the same key: id 5 on track 1 becomes 5 + 256 + 1 =
            // 262.
            const int32_t eventId =
                static_cast<int32_t>(static_cast<uint32_t>(id) + static_cast<uint32_t>(i) * 256u + 1u);
            track.DoEvent(kind, eventId, eventPitch, octave, velocity, -1);
            if (recording)
                track.RecordEvent(Position, kind, eventId, eventPitch, octave, velocity);
            break;
        }
        case tkChord:
            // Keys fold onto a 24-key cycle. Keys 30 and 6 share bit 6, so releasing either one
            // clears it.
            if (key >= 0) {
                const uint32_t bit = 1u << (key % ChordCycle);
                if (kind == ekNoteOn)
                    ChordKeys |= bit;
                else if (kind == ekNoteOff)
                    ChordKeys &= ~bit;
            }
            // A chord fires on every note-on that leaves three or four keys held, so pressing a
            // fourth key after three fires again. While recording, the chord is stored as a
            // control event instead of being sounded.
            if (kind == ekNoteOn && (CountChordKeys() == 3 || CountChordKeys() == 4)) {
                if (recording)
                    track.AddControlEvent(Position, ekChord, RoutedId(i, track.EventCount()),
                                          static_cast<int32_t>(ChordKeys));
                else
                    track.DoEvent(ekChord, 0, static_cast<int32_t>(ChordKeys), 0, -1, -1);
            }
            break;
        default: break;
        }
    }
}

void TTracks::RecordAudio(int32_t kind, const TStereoFrame* data, int32_t frameCount, int32_t velocity)
{
    if (Owner->State != tsRecording)
        return;
    const int32_t count = CountOf(-1);
    for (int32_t i = 0; i < count; ++i) {
        TTrack& track = *Items(i);
        if (track.Armed && track.Kind == tkAudio)
            track.RecordAudio(Position, kind, RoutedId(i, track.EventCount()), data, frameCount, velocity);
    }
}
