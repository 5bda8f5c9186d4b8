/*
 * Each call of Advance runs one sequencer step. The clock's advance, scaled by the tempo, moves
 * the song position (or the live position while stopped), and the metronome clicks on each change
 * of bar and beat. Then the song's own sections play, followed by the busy queues, and the song
 * ends once nothing waits and the position has reached its length. A per-step index of tracks by
 * id is built before playing and undone after, so lookups through ForEachTrackOf use it only
 * between IndexTracks and ForgetTracks.
 */
#include "app/value_helpers.h"
#include "music/music.h"
#include "music/queue_index.h"
#include "music/tracks.h"
#include "music/wrapping_int.h"

#include <bit>
#include <cstring>

namespace {

constexpr int32_t BarLength = 1000;
constexpr int32_t BeatLength = 250;
constexpr int32_t BarOctave = 5;
constexpr int32_t BarVelocity = 1024;
constexpr int32_t BeatOctave = 4;
constexpr int32_t BeatVelocity = 512;
constexpr int64_t TempoScale = 100;

// Song time grows by the clock's advance scaled by the tempo, in 64 bits so a
// long clock difference is never cut short before the multiplication; only the
// low 32 bits of the step reach the position, which wraps on overflow as a
// 32-bit counter does.
int32_t AdvancedPosition(int32_t position, int64_t clock, int64_t lastClock, int32_t tempo)
{
    const auto elapsed = static_cast<uint64_t>(clock) - static_cast<uint64_t>(lastClock);
    // For example, 2000 elapsed clock units at tempo 120 give 240000 / 100 = 2400 added to the
    // position.
    const auto scaled = static_cast<int64_t>(elapsed * static_cast<uint64_t>(static_cast<int64_t>(tempo)));
    return WrapAdd(position, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scaled / TempoScale))));
}

bool IsTrackId(int32_t id)
{
    return id >= 0 && id < static_cast<int32_t>(TrackIdCount);
}

} // namespace

template <typename Action>
void TTracks::ForEachTrackOf(int32_t id, Action action)
{
    // With the index built, only the id's own chain is walked. Otherwise every track is compared,
    // so lookups outside a step still find their tracks.
    if (TracksIndexed) {
        if (IsTrackId(id))
            for (int32_t link = FirstTrackOfId[id]; link != 0; link = NextTrackOfId[link - 1])
                action(TrackAt(link - 1));
        return;
    }
    const int32_t count = TrackCount();
    for (int32_t index = 0; index < count; ++index)
        if (TrackAt(index).Id == id)
            action(TrackAt(index));
}

void TTracks::IndexTracks()
{
    const int32_t count = TrackCount();
    // Beyond MaxIndexedTracks the index is not built, and lookups fall back to the full scan.
    if (count > MaxIndexedTracks)
        return;
    // Linking from the last index down leaves each chain in ascending order. An id held at indexes
    // 1 and 4 gives FirstTrackOfId = 2 and NextTrackOfId[1] = 5.
    for (int32_t index = count - 1; index >= 0; --index) {
        uint16_t& first = FirstTrackOfId[TrackAt(index).Id];
        NextTrackOfId[index] = first;
        first = static_cast<uint16_t>(index + 1);
    }
    TracksIndexed = true;
}

void TTracks::ForgetTracks()
{
    if (!TracksIndexed)
        return;
    const int32_t count = TrackCount();
    // Zeroing the entries of existing ids empties the table, since no other entry was set.
    // NextTrackOfId is overwritten by the next build.
    for (int32_t index = 0; index < count; ++index)
        FirstTrackOfId[TrackAt(index).Id] = 0;
    TracksIndexed = false;
}

void TTracks::RestartSection(const TSection& section, int32_t time)
{
    // For example, a fixed-length section with RestartOffset 50 restarted at 1000 rewinds its
    // tracks to 950.
    const int32_t start = section.FixedLength ? WrapSub(time, section.RestartOffset) : time;
    ForEachTrackOf(section.Id, [start](TTrack& track) { track.Rewind(start); });
}

void TTracks::Advance()
{
    if (!Owner)
        return;
    TMusic& music = *Owner;
    const int64_t clock = music.Clock;
    const int32_t state = music.State;
    // In any other state the clock is only remembered, so the paused time is not counted on
    // resuming.
    if (state != tsPlaying && state != tsRecording && state != tsStopped) {
        LastClock = clock;
        return;
    }
    Soloed = false;
    const int32_t trackCount = TrackCount();
    // Solo is sampled once per step, so PlaySection judges every track against the same answer.
    for (int32_t index = 0; index < trackCount; ++index)
        Soloed = Soloed || TrackAt(index).Solo != 0;
    // Events change no track and no track id, so the index holds for the step.
    IndexTracks();
    // While stopped, only the live position moves and only the queues play. LastClock follows the
    // clock so that the song later measures from now.
    if (state == tsStopped) {
        LastClock = clock;
        if (LiveClock < clock) {
            LivePosition = AdvancedPosition(LivePosition, clock, LiveClock, music.Tempo);
            LiveClock = clock;
            Metronome(LivePosition);
        }
        PlayQueues(LivePosition);
        ForgetTracks();
        return;
    }
    // LiveClock follows the clock while playing, so the live position does not jump by the playing
    // time once stopped.
    LiveClock = clock;
    if (LastClock < clock) {
        Position = AdvancedPosition(Position, clock, LastClock, music.Tempo);
        LastClock = clock;
        Metronome(Position);
    }
    const int32_t length = SongLength(-1);
    PlaySongSections();
    const bool anyWaiting = PlayQueues(Position);
    ForgetTracks();
    // The song ends only when no queue had waiting sections at the start of its visit and the
    // position has reached the length. It never ends while recording.
    if (!anyWaiting && state != tsRecording && Position >= length)
        EndSong(length);
}

void TTracks::PlaySongSections()
{
    // A record none of whose tracks exists plays nothing and changes nothing,
    // so only the records of existing tracks are played.
    const int32_t trackCount = TrackCount();
    // The same ids are marked and then unmarked, so TrackIdsPlaying is empty again when the step
    // ends.
    for (int32_t index = 0; index < trackCount; ++index)
        TrackIdsPlaying[TrackAt(index).Id] = true;
    const int32_t sectionCount = ClampValue(SectionCount, 0, MaxSections);
    for (int32_t index = 0; index < sectionCount; ++index) {
        TSection& section = Sections[index];
        if (section.Mode == 0 && IsTrackId(section.Id) && TrackIdsPlaying[section.Id])
            PlaySection(&section, Position, -1, 0);
    }
    for (int32_t index = 0; index < trackCount; ++index)
        TrackIdsPlaying[TrackAt(index).Id] = false;
}

bool TTracks::PlayQueues(int32_t time)
{
    bool anyWaiting = false;
    if (VisitEveryQueue) {
        for (int32_t index = 0; index < QueueCount; ++index)
            anyWaiting = PlayQueue(index, time) || anyWaiting;
        return anyWaiting;
    }
    // The busy queues in index order, as a walk over all of them meets them:
    // the others would do nothing. A queue that a visit makes busy further
    // on is visited in this step; one further back in the next.
    for (int32_t word = 0; word < QueueCount / QueueWordBits; ++word) {
        for (int32_t bit = 0; bit < QueueWordBits; ++bit) {
            // Shifting out the bits already passed and adding the trailing zeros jumps straight to
            // the next busy queue, and a zero remainder ends the word. For example, bits 0b10100
            // give index 2, and then from bit 3 the remainder 0b10 gives index 4.
            const uint64_t pending = (VisitEveryQueue ? ~uint64_t{0} : BusyQueues[word]) >> bit;
            if (pending == 0)
                break;
            bit += std::countr_zero(pending);
            const int32_t index = word * QueueWordBits + bit;
            anyWaiting = PlayQueue(index, time) || anyWaiting;
            const TSectionQueue& queue = Queues[index];
            if (queue.Count == 0 && !queue.CurrentSection && queue.ChordMask == 0)
                BusyQueues[word] &= ~(uint64_t{1} << bit);
        }
    }
    return anyWaiting;
}

bool TTracks::PlayQueue(int32_t index, int32_t time)
{
    TSectionQueue& queue = Queues[index];
    // Counted before the queue moves on in this step.
    const bool waiting = queue.Count > 0;
    if (!queue.CurrentSection)
        NextSection(index, time);
    if (queue.CurrentSection)
        PlaySection(queue.CurrentSection, time, index, queue.ChordMask);
    return waiting;
}

// The voices decay rather than stop, and the position rests on the song's end.
void TTracks::EndSong(int32_t length)
{
    const int32_t trackCount = TrackCount();
    for (int32_t index = 0; index < trackCount; ++index)
        TrackAt(index).Synth.ReleaseAll();
    Owner->MasterSynth.ReleaseAll();
    Owner->State = tsStopped;
    ClearQueues();
    Position = length;
    if (Owner->OnStateChange)
        Owner->OnStateChange(this, Owner->State);
}

bool TTracks::PlaySection(TSection* section, int32_t time, int32_t queueIndex, int32_t chordMask)
{
    if (!section)
        return true;
    // A section is done only when none of its tracks played on. A section with no tracks is done
    // at once.
    bool done = true;
    ForEachTrackOf(section->Id, [&](TTrack& track) {
        // A queued section's chord-following tracks wait for a chord.
        if (section->Mode != 0 && chordMask == 0 &&
            (!Owner || Owner->Instruments->Items(track.InstrumentIndex)->FixedPitch == 0))
            return;
        const bool audible = Soloed ? track.Solo != 0 : track.Mute == 0;
        // Mode 1 tracks play even when muted or outside the solo set; any other silent track has
        // its synth reset.
        if (audible || section->Mode == 1) {
            if (track.PlayUntil(time, section, chordMask))
                done = false;
        } else {
            track.Synth.Reset();
        }
    });
    // A finished looping section rewinds its tracks. A finished Mode 1 section in a queue passes
    // on to the next section, while other queued sections stay current.
    if (done) {
        if (section->Loop)
            RestartSection(*section, time);
        if (section->Mode == 1 && queueIndex != -1)
            NextSection(queueIndex, time);
    }
    return done;
}

void TTracks::NextSection(int32_t queueIndex, int32_t time)
{
    if (!IsQueueIndex(queueIndex))
        return;
    TSectionQueue& queue = Queues[queueIndex];
    if (queue.Count > 0) {
        // Waiting sections go first, in arrival order: the head becomes current and the rest shift
        // down one slot.
        queue.CurrentSection = queue.Waiting[0];
        --queue.Count;
        std::memmove(queue.Waiting, queue.Waiting + 1, sizeof queue.Waiting[0] * queue.Count);
    } else if (queue.CurrentSection && !queue.CurrentSection->Loop) {
        const int32_t nextId = queue.CurrentSection->NextId;
        queue.CurrentSection = nextId < 0 ? queue.LastLooping : nextId > 0 ? FindSection(nextId) : nullptr;
    }
    if (queue.CurrentSection && queue.CurrentSection->Id < 0)
        queue.CurrentSection = nullptr;
    if (queue.CurrentSection && queue.CurrentSection->Loop)
        queue.LastLooping = queue.CurrentSection;
    if (queue.CurrentSection)
        RestartSection(*queue.CurrentSection, time);
    else
        queue.ChordMask = 0;
}

int32_t TTracks::SongLength(int32_t groupId)
{
    const int32_t sectionCount = ClampValue(SectionCount, 0, MaxSections);
    // For example, records for track id 7 with Mode 2 and then Mode 0 leave bit 7 set from the
    // first record, so the tracks of id 7 are left out of the song length.
    if (groupId == -1) {
        // A track's first record decides whether the song counts it; walking
        // the records backwards leaves the first one's word in the set.
        for (int32_t index = sectionCount - 1; index >= 0; --index)
            if (IsTrackId(Sections[index].Id))
                TrackIdsQueued[Sections[index].Id] = Sections[index].Mode != 0;
    }
    int32_t length = 0;
    const int32_t trackCount = TrackCount();
    for (int32_t index = 0; index < trackCount; ++index) {
        const TTrack& track = TrackAt(index);
        const bool counts = groupId == -1 ? !TrackIdsQueued[track.Id] : track.Id == groupId;
        if (counts)
            length = MaxValue(length, track.Length());
    }
    if (groupId == -1)
        for (int32_t index = 0; index < sectionCount; ++index)
            if (IsTrackId(Sections[index].Id))
                TrackIdsQueued[Sections[index].Id] = false;
    return length;
}

void TTracks::Seek(int32_t position)
{
    // Position is clamped to 0..song length. Every synth is reset, chord tracks seek to the
    // position, and other tracks only reset their cursor.
    Position = ClampValue(position, 0, SongLength(-1));
    const int32_t trackCount = TrackCount();
    for (int32_t index = 0; index < trackCount; ++index) {
        TTrack& track = TrackAt(index);
        track.Synth.Reset();
        if (track.Kind == tkChord)
            track.SeekTo(Position);
        else
            track.ResetCursor();
    }
}

void TTracks::Metronome(int32_t time)
{
    if (!Owner)
        return;
    TMusic& music = *Owner;
    // For example, going from 990 to 1010 changes bar 0 to 1 and beat 3 to 4, so both click; going
    // from 1010 to 1100 changes neither.
    const auto step = [&music](int32_t number, int32_t& last, bool enabled, int32_t octave, int32_t velocity) {
        // A click for every change of bar or beat, backwards too.
        if (enabled && number != last) {
            music.MasterSynth.SimpleNoteOn(0, 0, octave, velocity, 0, 0, 0);
            music.MasterSynth.NoteOff(0);
        }
        // Last is updated even while clicking is off, so turning it on later does not click for a
        // change that has already passed.
        last = number;
    };
    step(time / BarLength, LastBar, music.MetronomeBar != 0, BarOctave, BarVelocity);
    step(time / BeatLength, LastBeat, music.MetronomeBeat != 0, BeatOctave, BeatVelocity);
}
