/*
 * Tests the voice list of TSynth: how AddVoice fills a record, raises the decay and drops the
 * oldest voice when the list is full, how voices are found and removed by Id, and how NoteOff,
 * ReleaseAll, Reset and SetSustainAll treat note voices and audio voices differently. Each test
 * builds a fresh synthesiser with MakeSynth, adds voices through the named fields of TVoiceSetup,
 * and reads the Voices array only below VoiceCount. The two helpers flatten that live part into
 * vectors, so a whole list is checked in one assertion.
 */
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Ids of the live voices in array order; records at or past VoiceCount are never read.
std::vector<int32_t> Ids(const TSynth& synth)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < synth.VoiceCount; ++i) {
        ids.push_back(synth.Voices[i].Id);
    }
    return ids;
}

// Released state of each live voice as a bool, so whole lists compare and print cleanly.
std::vector<bool> ReleasedFlags(const TSynth& synth)
{
    std::vector<bool> flags;
    for (int32_t i = 0; i < synth.VoiceCount; ++i) {
        flags.push_back(synth.Voices[i].Released != 0);
    }
    return flags;
}

} // namespace

// ---- AddVoice ----

TEST(SynthAddVoice, FillsTheRecordAndClearsEverythingElse)
{
    auto synth = MakeSynth();
    // Filling the first record with 0xA5 bytes shows that AddVoice clears every field it does not
    // set, instead of passing only because the record started zeroed.
    std::memset(&synth->Voices[0], 0xA5, sizeof(TVoice));
    TWaveData wave;
    synth->AddVoice(7, vkNote, 61, 60, 2100, 500, 90, 110, 48, true, 2, 10, 20, -1, 1, &wave, true);

    ASSERT_EQ(synth->VoiceCount, 1);
    const TVoice& v = synth->Voices[0];
    EXPECT_EQ(v.Id, 7);
    EXPECT_EQ(v.Kind, vkNote);
    EXPECT_EQ(v.Note, 61);
    EXPECT_EQ(v.SlotKey, 60);
    EXPECT_EQ(v.Rate, 2100);
    EXPECT_EQ(v.Remaining, 500);
    EXPECT_EQ(v.GainL, 90);
    EXPECT_EQ(v.GainR, 110);
    // The start gains copy the given gains, while the current gains and rate below must stay 0
    // after an add.
    EXPECT_EQ(v.StartGainL, 90);
    EXPECT_EQ(v.StartGainR, 110);
    EXPECT_EQ(v.Decay, 48);
    EXPECT_TRUE(v.Percussive);
    EXPECT_EQ(v.LoopMode, 2);
    EXPECT_EQ(v.LoopStart, 10);
    EXPECT_EQ(v.LoopEnd, 20);
    EXPECT_EQ(v.SustainMode, -1);
    EXPECT_EQ(v.Pedal, 1);
    EXPECT_EQ(v.Wave, &wave);
    EXPECT_TRUE(v.UseEffects);
    EXPECT_FALSE(v.Released);
    EXPECT_EQ(v.Position, 0);
    EXPECT_EQ(v.CurrentRate, 0);
    EXPECT_EQ(v.CurrentGainL, 0);
    EXPECT_EQ(v.CurrentGainR, 0);
    for (int32_t counter : {v.RepeatTicks, v.RepeatSteps, v.GlideTicks, v.GlideRate, v.GlideStep, v.VibratoTicks,
                            v.VibratoPhase, v.TremoloTicks, v.TremoloPhase}) {
        EXPECT_EQ(counter, 0);
    }
}

TEST(SynthAddVoice, DecayIsAtLeastOne)
{
    struct Case {
        int32_t Given;
        int32_t Kept;
    };
    // Decay of zero or below is raised to 1, while 1 and 300 are kept as given.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{300, 300}}) {
        auto synth = MakeSynth();
        AddVoice(*synth, {.Decay = c.Given});
        EXPECT_EQ(synth->Voices[0].Decay, c.Kept) << "given " << c.Given;
    }
}

TEST(SynthAddVoice, The129thVoiceDropsTheOldest)
{
    auto synth = MakeSynth();
    // Adds MaxVoices + 1 voices with Ids 0 to MaxVoices, so the last add finds the list full.
    for (int32_t id = 0; id <= MaxVoices; ++id) {
        AddVoice(*synth, {.Id = id, .Note = id});
    }
    EXPECT_EQ(synth->VoiceCount, MaxVoices);
    // Id 0 was dropped and the rest moved down one place, so the newest voice sits in the last
    // slot.
    EXPECT_EQ(synth->Voices[0].Id, 1);
    EXPECT_EQ(synth->Voices[MaxVoices - 1].Id, MaxVoices);
    EXPECT_EQ(synth->Voices[MaxVoices - 2].Note, MaxVoices - 1);
}

// ---- FindVoice, HasVoice, RemoveVoice ----

TEST(SynthFindVoice, GivesTheOldestVoiceWithTheId)
{
    auto synth = MakeSynth();
    // Id 5 is added twice, at indices 0 and 2; FindVoice must return the first index, and -1 when
    // no voice has the Id.
    for (int32_t id : {5, 6, 5}) {
        AddVoice(*synth, {.Id = id});
    }
    EXPECT_EQ(synth->FindVoice(5), 0);
    EXPECT_EQ(synth->FindVoice(6), 1);
    EXPECT_EQ(synth->FindVoice(7), -1);
    EXPECT_TRUE(synth->HasVoice(6));
    EXPECT_FALSE(synth->HasVoice(7));
    // Entries beyond VoiceCount mean nothing.
    synth->Reset();
    EXPECT_FALSE(synth->HasVoice(5));
}

TEST(SynthRemoveVoice, RemovesOnlyTheFirstVoiceWithTheId)
{
    struct Case {
        std::string Name;
        int32_t Id;
        std::vector<int32_t> Left;
    };
    // The list starts as 5, 6, 5, 7; "first of two" checks that only index 0 goes and the later 5
    // stays, and an absent Id leaves all four.
    const std::vector<Case> cases = {
        {"first of two", 5, {6, 5, 7}},
        {"middle", 6, {5, 5, 7}},
        {"last", 7, {5, 6, 5}},
        {"absent", 9, {5, 6, 5, 7}},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        for (int32_t id : {5, 6, 5, 7}) {
            // Note is set to Id times 10 so the check below can tell that each record moved whole.
            AddVoice(*synth, {.Id = id, .Note = id * 10});
        }
        synth->RemoveVoice(c.Id);
        EXPECT_EQ(Ids(*synth), c.Left) << c.Name;
        // The later records moved down whole.
        for (int32_t i = 0; i < synth->VoiceCount; ++i) {
            EXPECT_EQ(synth->Voices[i].Note, synth->Voices[i].Id * 10) << c.Name;
        }
    }
}

// ---- NoteOff, ReleaseAll ----

TEST(SynthNoteOff, ReleasesNotesAndRemovesAudioVoicesWithTheId)
{
    struct Case {
        std::string Name;
        std::vector<TVoiceSetup> Voices;
        int32_t Id;
        std::vector<int32_t> LeftIds;
        std::vector<bool> LeftReleased;
    };
    // Note voices with the Id are marked Released and kept, and audio voices with the Id are
    // removed; the adjacent and end cases check that no voice is skipped after a removal shifts
    // the list.
    const std::vector<Case> cases = {
        {"two adjacent audio voices",
         {{.Id = 1}, {.Id = 2, .Kind = vkAudio}, {.Id = 2, .Kind = vkAudio}, {.Id = 3}},
         2,
         {1, 3},
         {false, false}},
        {"audio voices at both ends",
         {{.Id = 2, .Kind = vkAudio}, {.Id = 1}, {.Id = 2, .Kind = vkAudio}},
         2,
         {1},
         {false}},
        {"note voices are released and kept", {{.Id = 2}, {.Id = 1}, {.Id = 2}}, 2, {2, 1, 2}, {true, false, true}},
        {"mixed kinds", {{.Id = 2}, {.Id = 2, .Kind = vkAudio}, {.Id = 2}}, 2, {2, 2}, {true, true}},
        {"an Id no voice has", {{.Id = 1}, {.Id = 3, .Kind = vkAudio}}, 2, {1, 3}, {false, false}},
    };
    for (const Case& c : cases) {
        auto synth = MakeSynth();
        for (const TVoiceSetup& v : c.Voices) {
            AddVoice(*synth, v);
        }
        synth->NoteOff(c.Id);
        EXPECT_EQ(Ids(*synth), c.LeftIds) << c.Name;
        EXPECT_EQ(ReleasedFlags(*synth), c.LeftReleased) << c.Name;
    }
}

TEST(SynthReleaseAll, ReleasesEveryNoteAndRemovesEveryAudioVoice)
{
    auto synth = MakeSynth();
    // Audio Ids 1, 3 and 3 (two of them adjacent) must all go, while notes 2 and 4 stay and are
    // marked Released.
    for (const TVoiceSetup& v :
         {TVoiceSetup{.Id = 1, .Kind = vkAudio}, TVoiceSetup{.Id = 2}, TVoiceSetup{.Id = 3, .Kind = vkAudio},
          TVoiceSetup{.Id = 3, .Kind = vkAudio}, TVoiceSetup{.Id = 4}}) {
        AddVoice(*synth, v);
    }
    synth->ReleaseAll();
    EXPECT_EQ(Ids(*synth), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(ReleasedFlags(*synth), (std::vector<bool>{true, true}));
}

// ---- Reset, SetSustainAll ----

TEST(SynthReset, StopsEveryVoiceWithoutRelease)
{
    auto synth = MakeSynth();
    AddVoice(*synth, {.Id = 1});
    AddVoice(*synth, {.Id = 2, .Kind = vkAudio});
    // Reset drops voices of both kinds outright, and the next add lands at index 0.
    synth->Reset();
    EXPECT_EQ(synth->VoiceCount, 0);
    AddVoice(*synth, {.Id = 3});
    EXPECT_EQ(Ids(*synth), (std::vector<int32_t>{3}));
}

TEST(SynthSetSustainAll, SetsThePedalOfEveryVoice)
{
    auto synth = MakeSynth();
    AddVoice(*synth, {.Id = 1, .Pedal = 0});
    AddVoice(*synth, {.Id = 2, .Kind = vkAudio, .Pedal = 1});
    // A value planted past VoiceCount checks that SetSustainAll touches only the live voices.
    synth->Voices[2].Pedal = 99; // beyond VoiceCount: not a voice
    synth->SetSustainAll(127);
    EXPECT_EQ(synth->Voices[0].Pedal, 127);
    EXPECT_EQ(synth->Voices[1].Pedal, 127);
    EXPECT_EQ(synth->Voices[2].Pedal, 99);
    synth->SetSustainAll(0);
    EXPECT_EQ(synth->Voices[0].Pedal, 0);
}
