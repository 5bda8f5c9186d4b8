#pragma once
#include "music/music_event.h"
#include "music/music_object.h"
#include "music/section.h"
#include "music/synth.h"
#include "music/transpose_note.h"

#include <cstdint>
#include <memory>
#include <vector>

// One track of the song: a timed list of events, the synthesiser that sounds
// them and the settings its events share. A track belongs to the section
// whose Id equals its own.
class TTrack final : public TMusicObject {
public:
    TTrack(TMusic* owner, int32_t id);
    ~TTrack() override;

    void Clear() override;
    std::string GetTypeName() const override { return "Track"; }
    void SaveToStream(TStream& stream) override;
    void LoadFromStream(TStream& stream) override;

    // Performs one event at once. Wave is the audio of an ekAudio event.
    void DoEvent(int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity, int32_t duration,
                 TWaveData* wave = nullptr);
    // Appends one event and marks the song modified; an ekAudio event takes
    // ownership of Wave and its frames.
    void AddEvent(int32_t kind, int32_t id, int32_t pitch, int32_t velocity, int32_t time, int32_t duration,
                  TWaveData* wave = nullptr);
    void DeleteEvent(int32_t index);
    void ClearEvents();
    int32_t EventCount() const;
    void Rewind(int32_t startTime);
    void ResetCursor();
    // The first event at or after Time, -1 if none.
    int32_t IndexOfTime(int32_t time) const;
    bool SeekTo(int32_t time);
    // The end of the last event, in ms.
    int32_t Length() const;
    // Dispatches the events due by Time; true while the track has something to play.
    bool PlayUntil(int32_t time, const TSection* section, int32_t chordMask);
    bool FetchEvent();

    // Recording.
    void RecordEvent(int32_t time, int32_t kind, int32_t id, int32_t pitch, int32_t octave, int32_t velocity);
    void RecordAudio(int32_t time, int32_t kind, int32_t id, const TStereoFrame* data, int32_t frames,
                     int32_t velocity);
    void AddControlEvent(int32_t time, int32_t kind, int32_t id, int32_t pitch);

    uint16_t Kind = 0;
    uint16_t Channel = 0;
    int32_t SystemIndex = 0;
    int32_t InstrumentIndex = 0;
    uint8_t Opaque = 0; // stored, read by no operation
    uint8_t Solo = 0;
    uint8_t Mute = 0;
    uint8_t Armed = 0;
    uint8_t Opaque8[8] = {};
    uint32_t OpaqueWord = 0;
    uint8_t Opaque124[124] = {};
    int32_t SustainMode = 0; // 1 sustain, 0 damped, -1 follow Pedal
    int32_t DecayOffset = 0;
    int32_t LowKey = 0;
    int32_t HighKey = 0;
    TSynth Synth{};
    std::vector<std::unique_ptr<TMusicEvent>> Events;
    int32_t Cursor = 0;
    int32_t StartTime = 0;
    int32_t TransposeOffset = 0;
    int32_t Pedal = 0;
    TMusicEvent Current;
    int32_t MinPitch = 0;
};

// Negative, zero or positive as A's Time is below, equal to or above B's.
int32_t CompareEventTime(const TMusicEvent& a, const TMusicEvent& b);
