#pragma once
#include "music/music_collection.h"
#include "music/section.h"
#include "music/track.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

// Track ids are 16-bit.
inline constexpr size_t TrackIdCount = 65536;

// The song's tracks and the sequencer's state: the song position, a live
// position that runs while the transport is stopped, the section records, the
// section queues and the live chord keys.
class TTracks final : public TMusicCollection {
public:
    explicit TTracks(TMusic* owner);
    ~TTracks() override;

    // Resets the sequencer's positions and empties the collection; the section
    // table's contents, the queues and the metronome steps stay.
    void Clear() override;
    std::string GetTypeName() const override { return "Tracks"; }
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;
    // Refuses a damaged stored collection, or section records that do not
    // fit in what the table has left, before anything changes.
    void MergeFromStream(TStream& stream) override;
    // Track n gets channel n below 9 and n + 1 from then on: channel 9 is never given.
    int32_t AddItem(int32_t id) override;
    TTrack* Items(int32_t index) { return static_cast<TTrack*>(GetItem(index)); }

    // Sequencer.
    void Advance();
    // GroupId -1: the song's length.
    int32_t SongLength(int32_t groupId);
    void Seek(int32_t position);
    void SetSection(int32_t id, int32_t parentId, const std::string& name);
    TSection* FindSection(int32_t id);
    void QueueSection(int32_t queueIndex, TSection* section);
    void SetQueueChord(int32_t queueIndex, int32_t mask);
    void NextSection(int32_t queueIndex, int32_t time);
    // QueueIndex -1: no queue. True when the section is done.
    bool PlaySection(TSection* section, int32_t time, int32_t queueIndex, int32_t chordMask);
    void Metronome(int32_t time);
    // Every field of every queue to zero or none.
    void ClearQueues();

    // Live input.
    void LiveEvent(int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity);
    int32_t CountChordKeys() const;
    void RecordAudio(int32_t kind, const TStereoFrame* data, int32_t frameCount, int32_t velocity);

    int32_t Position = 0;
    int64_t LastClock = 0;
    int32_t LastBar = 0;
    int32_t LastBeat = 0;
    int32_t LivePosition = 0;
    int64_t LiveClock = 0;
    int32_t SectionCount = 0;
    TSection Sections[MaxSections] = {};
    // Changed only through QueueSection, SetQueueChord, NextSection and
    // ClearQueues, which keep track of the queues that hold something.
    TSectionQueue Queues[QueueCount] = {};
    uint32_t ChordKeys = 0; // bit k: key k mod 24 is held on a live chord track
    // Whether some track was soloed when the current sequencer step began.
    bool Soloed = false;
    // The step visits every queue, busy or not, in a plain loop: the walk
    // the usual one must match, for comparing the two.
    bool VisitEveryQueue = false;

private:
    friend class TMusic;
    // Whether Count merged records fit beside the record the merge adds (or
    // updates) with this id.
    bool MergedSectionsFit(uint16_t sectionId, int32_t count);
    // The merge of a stored collection that was already checked and fits.
    void MergeCheckedFromStream(TStream& stream, uint16_t sectionId);

    void PlaySongSections();
    // True when some queue held waiting sections.
    bool PlayQueues(int32_t time);
    // One queue's part of the step; true when sections waited on it.
    bool PlayQueue(int32_t index, int32_t time);
    void EndSong(int32_t length);
    // A fixed-length section starts RestartOffset ms into its tracks.
    void RestartSection(const TSection& section, int32_t time);
    template <typename Action>
    void ForEachTrackOf(int32_t id, Action action);
    void IndexTracks();
    void ForgetTracks();
    TTrack& TrackAt(int32_t index) { return static_cast<TTrack&>(*TMusicCollection::Items[index]); }
    int32_t TrackCount() const { return CountOf(-1); }

    // The tracks of each id as chains in index order, built for the length of
    // one sequencer step so that finding a section's tracks does not visit
    // every track: FirstTrackOfId holds index + 1 of an id's first track (0:
    // none), NextTrackOfId the index + 1 of the next track with the same id.
    // Not built beyond the number of tracks the mixer plays.
    static constexpr int32_t MaxIndexedTracks = 1023;
    uint16_t FirstTrackOfId[TrackIdCount] = {};
    uint16_t NextTrackOfId[MaxIndexedTracks] = {};
    bool TracksIndexed = false;
    // Bit q of word q / 64: queue q may hold something (a current or waiting
    // section, or a chord mask), so the sequencer step visits it. A queue
    // without any of these has nothing to do in a step.
    static constexpr int32_t QueueWordBits = 64;
    uint64_t BusyQueues[QueueCount / QueueWordBits] = {};
    void MarkQueueBusy(int32_t queueIndex);
    // Sets of track ids for one sequencer step, kept here so that a step
    // allocates nothing; empty between steps.
    std::bitset<TrackIdCount> TrackIdsPlaying;
    std::bitset<TrackIdCount> TrackIdsQueued;
};

// A 16-bit id, 1..59995, for the section record that a merge adds.
uint16_t RandomSectionId();
