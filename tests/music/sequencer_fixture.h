#pragma once
#include "music/music.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// An engine without devices whose clock the test moves by hand, 10 ms a step
// as the audio path does, with small songs built in the test.
class SequencerTest : public testing::Test {
protected:
    static constexpr int32_t StepMs = 10;

    std::unique_ptr<TMusic> music_ = std::make_unique<TMusic>(nullptr, false);
    TTracks& tracks_ = *music_->Tracks;

    TTrack& AddTrack(int32_t id) { return *tracks_.Items(tracks_.AddItem(id)); }

    TSection& AddSection(int32_t id, uint8_t mode, bool loop = false)
    {
        tracks_.SetSection(id, -1, "S");
        TSection& section = *tracks_.FindSection(id);
        section.Mode = mode;
        section.Loop = loop;
        return section;
    }

    // A track outside every section that gives the song its length, so that
    // queued sections have time to play.
    void SetSongLength(int32_t ms) { AddTrack(999).AddEvent(ekNoteOff, 0, 0, 0, ms, 0); }

    // An instrument whose notes do not follow chords.
    int32_t AddFixedPitchInstrument()
    {
        const int32_t index = music_->Instruments->AddItem(1);
        music_->Instruments->Items(index)->FixedPitch = 1;
        return index;
    }

    void Step(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i) {
            music_->Clock += StepMs;
            tracks_.Advance();
        }
    }

    void Play() { music_->State = tsPlaying; }

    static bool Sounds(const TTrack& track, int32_t id) { return track.Synth.HasVoice(id); }
};
