/*
 * Checks the binary record layout the music engine writes and how loading reads it back. It covers
 * the byte sizes and offsets of the default song, how an item's stored text splits into name and
 * comment, round trips of a small song, the rules for instrument key entries, track event counts,
 * and the OnSave, OnLoad and OnStateChange hooks. Records come from RecordOf or SongFileOf and go
 * back in through LoadRecord, which also checks that loading read every byte. Offsets are built
 * from the object part (a 4-byte text length, the text, a 2-byte Id and 2 version bytes) plus the
 * fixed body sizes the tests assert.
 */
#include "music/format/checked_load.h"
#include "music/format/stream_strings.h"
#include "music/format/stream_values.h"
#include "music/kernel_settings.h"
#include "tests/music/format_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The stored object part of an item: the text, Id and version bytes.
std::string ObjectPart(const std::string& text, uint16_t id)
{
    // Builds the same layout as a stored object part: StreamWriteString gives a 4-byte length and
    // then the text, the Id follows as two bytes, and the version is the pair {0, 1}.
    TMemoryStream stream;
    StreamWriteString(text, stream);
    WriteValue(stream, id);
    const uint8_t version[2] = {0, 1};
    WriteValue(stream, version);
    // Copies the stream's memory into a string, so the result outlives the stream.
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

// Loads one record into an object and fails the test if any byte is left unread, so a wrong size
// in a hand-built record shows up here.
void LoadRecord(TMusicObject& object, const std::string& bytes)
{
    auto stream = StreamOf(bytes);
    object.LoadFromStream(*stream);
    EXPECT_EQ(stream->Position(), stream->Size()) << "the whole record was read";
}

// ------------------------------------------------------------ sizes and layout

TEST(MusicFormat, NewEngineStoresItsDefaultSong)
{
    auto music = NewEngine();
    const std::string record = RecordOf(*music);
    // The file is the record plus a 32-byte header: 68119 - 68087 = 32.
    ASSERT_EQ(record.size(), 68087u);
    EXPECT_EQ(SongFileOf(*music).size(), 68119u);
    // Text length 1 with the carriage return as the whole text, the Id 0xFFFF low byte first, then
    // version bytes 0 and 1.
    EXPECT_EQ(record.substr(0, 9), std::string("\1\0\0\0\r\xFF\xFF\0\1", 9)) << "empty name and comment, Id 65535";
    // 31 = 9 bytes of object part + 16 for the four 4-byte lengths of empty texts + 2 + 4.
    EXPECT_EQ(Int32At(record, 31), 100) << "Tempo after four empty texts, Reserved and ChannelMode";
    // The instrument collection follows the 2,112 bytes of the master synthesiser.
    const size_t instruments = 9 + 16 + 2 + 4 + 4 + 128 + 2112;
    // The collection's own object part is also 9 bytes, so its item count sits right after it.
    EXPECT_EQ(Int32At(record, instruments + 9), 1) << "one instrument";
    // The first instrument's record starts with a text length of 2, right after the count.
    EXPECT_EQ(record.substr(instruments + 13, 5), std::string("\2\0\0\0-", 5));
    // The instrument's object part takes 10 bytes for its 2-byte text and its body 129; the last
    // of those 129 bytes is the key count, so the first entry starts right after it.
    const size_t keyEntry = instruments + 13 + 10 + 129;
    EXPECT_EQ(record[keyEntry - 1], 1) << "one key entry";
    EXPECT_EQ(record[keyEntry], 0) << "on key 0";
    // A key entry is its key byte, then 32 bytes, then 12 more, and then the 4-byte frame Length.
    EXPECT_EQ(Int32At(record, keyEntry + 1 + 32 + 12), DefaultWaveFrames);
    // The record ends with the 4-byte section count.
    EXPECT_EQ(Int32At(record, record.size() - 4), 0) << "no section records";
}

TEST(MusicFormat, ItemRecordsHaveTheirFixedSizes)
{
    auto music = NewEngine();
    TInstrument& instrument = *music->Instruments->Items(0);
    // Once its keys are freed, the body ends at its key count byte with no entries after it.
    instrument.FreeSamples();
    EXPECT_EQ(RecordOf(instrument).size(), 10u + 129) << "an instrument without keys";
    // 10 is the object part of a 2-byte text: 4 + 2 + 2 + 2; the rest is each type's fixed body.
    EXPECT_EQ(RecordOf(*music->Systems->Items(0)).size(), 10u + 225);
    EXPECT_EQ(RecordOf(*music->Tracks->Items(0)).size(), 10u + 2284) << "a track without events";
}

TEST(MusicFormat, ObjectPartStoresNameCarriageReturnAndComment)
{
    auto music = NewEngine();
    TSystem& system = *music->Systems->Items(0);
    system.Name = "Name";
    system.Comment = "abc";
    system.Id = 0x0102;
    const std::string record = RecordOf(system);
    // Length 8, Name, carriage return, abc, the Id 0x0102 low byte first, then version 0 and 1.
    EXPECT_EQ(record.substr(0, 16), std::string("\x08\0\0\0Name\rabc\x02\x01\0\x01", 16));
}

TEST(MusicFormat, StoredTextSplitsIntoTrimmedNameAndComment)
{
    struct Case {
        const char* Name;
        std::string Text;
        std::string ExpectedName;
        std::string ExpectedComment;
    };
    // Each text splits at its first carriage return and both halves are trimmed, so in the
    // three-line case the line feed after the first carriage return is dropped, while later
    // carriage returns stay in the comment.
    const Case cases[] = {
        {"name and comment", "Name\rabc", "Name", "abc"},
        {"blanks at each end", " Name \r\tabc ", "Name", "abc"},
        {"three lines", "one\r\ntwo\r\nthree", "one", "two\r\nthree"},
        {"no carriage return", " all name ", "all name", ""},
        {"empty name", "\rjust a comment", "", "just a comment"},
        {"only the carriage return", "\r", "", ""},
        {"empty text", "", "", ""},
        {"a carriage return in the comment", "a\rb\rc", "a", "b\rc"},
    };
    for (const Case& c : cases) {
        auto music = NewEngine();
        TSystem& system = *music->Systems->Items(0);
        // A non-empty comment beforehand shows that a text without a comment part clears it rather
        // than keeping the old one.
        system.Comment = "old";
        const std::string record = RecordOf(system);
        // Skips the stored object part: 4 length bytes, the text, then 2 Id and 2 version bytes;
        // what remains is the system body.
        const size_t objectPart = 4 + static_cast<size_t>(Int32At(record, 0)) + 4;
        // Puts a hand-built object part with Id 9 in front of the unchanged body.
        LoadRecord(system, ObjectPart(c.Text, 9) + record.substr(objectPart));
        EXPECT_EQ(system.Name, c.ExpectedName) << c.Name;
        EXPECT_EQ(system.Comment, c.ExpectedComment) << c.Name;
        EXPECT_EQ(system.Id, 9) << c.Name;
    }
}

// ------------------------------------------------------------ reading back

TEST(MusicFormat, SmallSongReadsBackToTheSameSong)
{
    auto song = NewSmallSong();
    const std::string record = RecordOf(*song);
    auto music = NewEngine();
    // These values must all be replaced, so the saved bytes can only match if loading overwrote
    // them.
    music->Tempo = 55;
    music->Tracks->Position = 1234;
    LoadRecord(*music, record);
    // Saving straight after loading must give back the same bytes.
    EXPECT_EQ(RecordOf(*music), record);

    EXPECT_EQ(music->Name, "Small song");
    EXPECT_EQ(music->Comment, "made for\r\nthe tests");
    EXPECT_EQ(music->Tempo, 90);
    EXPECT_EQ(music->Tracks->Position, 0) << "loading the tracks resets the sequencer";
    ASSERT_EQ(music->Instruments->CountOf(-1), 2);
    const TInstrument& first = *music->Instruments->Items(0);
    EXPECT_EQ(first.Version[0], 3);
    ASSERT_NE(first.Slots[0].Wave.Data, nullptr);
    EXPECT_EQ(first.Slots[0].Wave.Length, 3);
    // Data[5] exists for Length 3 because each frame holds two values, left and right.
    EXPECT_EQ(first.Slots[0].Wave.Data[5], -3);
    EXPECT_EQ(first.Slots[0].Wave.SamplesPerSec, 22050);
    EXPECT_EQ(music->Instruments->Items(1)->Id, 7);
    EXPECT_NE(music->Instruments->Items(1)->Slots[127].Wave.Data, nullptr);
    EXPECT_EQ(music->Systems->Items(0)->Tuning[1], -0.5);

    TTrack& track = *music->Tracks->Items(0);
    // Loading links the track back to its engine, both as Owner and through its synthesiser.
    EXPECT_EQ(track.Owner, music.get());
    EXPECT_EQ(track.Synth.Music, music.get());
    ASSERT_EQ(track.EventCount(), 5);
    EXPECT_EQ(track.Events[0]->Time, 500) << "events are not sorted on reading";
    EXPECT_EQ(track.MinPitch, 62) << "lowest note-on pitch";
    const TWaveData* audio = track.Events[3]->Wave;
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->Length, 2);
    EXPECT_EQ(audio->Data[3], 40);
    EXPECT_EQ(music->Tracks->Items(1)->Channel, 1);
    EXPECT_EQ(music->Tracks->SectionCount, 2);
    EXPECT_EQ(music->Tracks->Sections[1].Name[0], 4);
}

TEST(MusicFormat, DefaultSongFileReadsBackToTheSameSong)
{
    auto saved = NewEngine();
    const std::string file = SongFileOf(*saved);
    auto music = NewSmallSong();
    auto stream = StreamOf(file);
    // LoadStoredObject reads the 32-byte header before the record; loading into a song that
    // differs shows that nothing of the small song is left in the saved bytes.
    ASSERT_TRUE(LoadStoredObject(*music, *stream));
    EXPECT_EQ(SongFileOf(*music), file);
}

TEST(MusicFormat, AudioEventsWriteThePitchWordAsItIs)
{
    auto song = NewSmallSong();
    TTrack& track = *song->Tracks->Items(0);
    // An arbitrary value in the audio event's pitch word comes back untouched, and its wave is
    // still read after it.
    track.Events[3]->Pitch = 0x5A5A;
    auto music = NewEngine();
    LoadRecord(*music, RecordOf(*song));
    EXPECT_EQ(music->Tracks->Items(0)->Events[3]->Pitch, 0x5A5A);
    EXPECT_NE(music->Tracks->Items(0)->Events[3]->Wave, nullptr);
}

// ------------------------------------------------------------ key entries

class KeyEntryTest : public testing::Test {
protected:
    // One instrument with one key entry, returned with the offset of that entry.
    std::string InstrumentWithKey(int32_t key, size_t& entry)
    {
        // Frees the keys, then sets two stereo frames on the given key with descriptor values 1, 2
        // and 3, so none of the three is zero.
        TInstrument& instrument = *music->Instruments->Items(0);
        instrument.FreeSamples();
        const int16_t frames[] = {5, 6, 7, 8};
        instrument.SetSample(key, frames, 2);
        instrument.Slots[key].Wave.SamplesPerSec = 1;
        instrument.Slots[key].Wave.SampleBits = 2;
        instrument.Slots[key].Wave.ChannelCount = 3;
        // The key byte of the only entry: the 10-byte object part and the 129-byte body come
        // first, and the last body byte is the key count.
        entry = 10 + 129;
        return RecordOf(instrument);
    }

    // Each test gets a fresh default engine whose first instrument it rewrites and loads back.
    std::unique_ptr<TMusic> music = NewEngine();
};

TEST_F(KeyEntryTest, KeyByteIsTakenModulo128)
{
    size_t entry = 0;
    std::string record = InstrumentWithKey(72, entry);
    // 200 modulo 128 is 72, the key already stored, so only key 72 should come out with data.
    record[entry] = static_cast<char>(200);
    TInstrument& instrument = *music->Instruments->Items(0);
    LoadRecord(instrument, record);
    ASSERT_NE(instrument.Slots[72].Wave.Data, nullptr);
    EXPECT_EQ(instrument.Slots[72].Wave.Data[3], 8);
    for (int32_t key = 0; key < KeyCount; ++key)
        EXPECT_EQ(instrument.Slots[key].Wave.Data != nullptr, key == 72) << key;
}

TEST_F(KeyEntryTest, AKeyGivenTwiceEndsWithItsLaterEntry)
{
    size_t entry = 0;
    std::string record = InstrumentWithKey(10, entry);
    // A copy of the whole entry, to append as a second entry.
    std::string second = record.substr(entry);
    // 138 modulo 128 is 10, the same key.
    second[0] = static_cast<char>(138);
    // The entry's last byte is the high byte of its last value, stored low byte first, so the
    // later entry gives Data[3] = 0x7F08 where the first gave 8.
    second[second.size() - 1] = 0x7F;
    // Raises the key count byte to two entries.
    record[entry - 1] = 2;
    TInstrument& instrument = *music->Instruments->Items(0);
    LoadRecord(instrument, record + second);
    ASSERT_NE(instrument.Slots[10].Wave.Data, nullptr);
    EXPECT_EQ(instrument.Slots[10].Wave.Data[3], 0x7F00 | 8);
}

TEST_F(KeyEntryTest, ZeroDescriptorFieldsTakeTheAudioSettings)
{
    size_t entry = 0;
    std::string record = InstrumentWithKey(0, entry);
    // The four bytes after the key byte and its 32 following bytes, which hold the descriptor
    // values set to 1, 2 and 3.
    const size_t wave = entry + 1 + 32;
    for (size_t i = wave; i < wave + 4; ++i)
        record[i] = 0;
    TInstrument& instrument = *music->Instruments->Items(0);
    LoadRecord(instrument, record);
    // Each zeroed field is replaced on load by the matching audio setting.
    EXPECT_EQ(instrument.Slots[0].Wave.SamplesPerSec, SampleRate);
    EXPECT_EQ(instrument.Slots[0].Wave.SampleBits, BitsPerSample);
    EXPECT_EQ(instrument.Slots[0].Wave.ChannelCount, Channels);
}

TEST_F(KeyEntryTest, AnAudioEventKeepsItsZeroDescriptor)
{
    auto song = NewSmallSong();
    TWaveData& audio = *song->Tracks->Items(0)->Events[3]->Wave;
    // Unlike key entries, an audio event's zero descriptor is not replaced with the audio settings
    // when it is loaded.
    audio.SamplesPerSec = 0;
    audio.SampleBits = 0;
    audio.ChannelCount = 0;
    LoadRecord(*music, RecordOf(*song));
    const TWaveData& loaded = *music->Tracks->Items(0)->Events[3]->Wave;
    EXPECT_EQ(loaded.SamplesPerSec, 0);
    EXPECT_EQ(loaded.SampleBits, 0);
    EXPECT_EQ(loaded.ChannelCount, 0);
}

// A stored entry of no frames is a key with data: an empty block.
TEST_F(KeyEntryTest, AZeroLengthEntryKeepsItsKeyAndSavesBackAsStored)
{
    // The record comes from a second engine, so the fixture's engine, loaded below, starts from
    // different data.
    auto song = NewEngine();
    song->Instruments->AddItem(1);
    TInstrument& stored = *song->Instruments->Items(0);
    stored.FreeSamples();
    const int16_t frames[] = {100, 100, 200, 200, 300, 300};
    stored.SetSample(10, frames, 3);
    for (const int32_t key : {0, 20}) {
        stored.Slots[key].Wave.Length = 0;
        // Keys 0 and 20 get a non-null block of no frames, so they are saved as entries of Length
        // 0.
        stored.Slots[key].Wave.Data = new int16_t[0];
    }
    for (const int32_t key : {0, 10, 20})
        stored.Slots[key].Wave = TWaveData{8000, 16, 2, {}, stored.Slots[key].Wave.Length, stored.Slots[key].Wave.Data};
    const std::string bytes = RecordOf(*song);

    LoadRecord(*music, bytes);
    const std::string saved = RecordOf(*music);
    // On a mismatch the message gives the index of the first byte that differs.
    EXPECT_TRUE(saved == bytes) << "every entry saves back as stored; they part at byte "
                                << std::mismatch(saved.begin(), saved.end(), bytes.begin(), bytes.end()).first -
                                       saved.begin();
    TInstrument& loaded = *music->Instruments->Items(0);
    for (const int32_t key : {0, 20}) {
        SCOPED_TRACE(key);
        EXPECT_NE(loaded.Slots[key].Wave.Data, nullptr);
        EXPECT_EQ(loaded.Slots[key].Wave.Length, 0) << "no sine wave on a key stored empty";
    }

    TSynth& synth = music->Tracks->Items(0)->Synth;
    // With keys 0, 10 and 20 holding data, 2 lies nearest key 0 and 18 nearest key 20, so both
    // voices take an empty key's wave.
    synth.SimpleNoteOn(1, 2, 0, 127, 0, 0, 0);
    synth.SimpleNoteOn(2, 18, 0, 127, 0, 0, 0);
    ASSERT_EQ(synth.VoiceCount, 2);
    EXPECT_EQ(synth.Voices[0].Wave, &loaded.Slots[0].Wave) << "the nearest key is the empty one";
    EXPECT_EQ(synth.Voices[1].Wave, &loaded.Slots[20].Wave);
    // Voices on empty waves must give silence in every rendered frame.
    synth.Render(80);
    for (int32_t f = 0; f < 80; ++f) {
        ASSERT_EQ(synth.Output[f].Left, 0) << f;
        ASSERT_EQ(synth.Output[f].Right, 0) << f;
    }
    // Reset runs before key 20's data is replaced, while a voice still points at that wave.
    synth.Reset();
    // Unlike loading, setting zero frames gives no data at all, not an empty block.
    loaded.SetSample(20, frames, 0);
    EXPECT_EQ(loaded.Slots[20].Wave.Data, nullptr) << "setting no frames leaves the key without data";
}

TEST(MusicFormat, FirstInstrumentWithoutKeyZeroGetsTheSineOnlyWhenOthersFollow)
{
    // With one instrument its missing key 0 stays empty; with two or three, the first instrument's
    // key 0 gets the default wave at the default rate and the second's does not.
    for (const int32_t instruments : {1, 2, 3}) {
        SCOPED_TRACE(instruments);
        auto song = NewEngine();
        while (song->Instruments->CountOf(-1) < instruments)
            song->Instruments->AddItem(-1);
        const int16_t frames[] = {1, 2};
        for (int32_t i = 0; i < instruments; ++i)
            song->Instruments->Items(i)->FreeSample(0);
        song->Instruments->Items(0)->SetSample(64, frames, 1);

        auto music = NewEngine();
        LoadRecord(*music, RecordOf(*song));
        const TSampleSlot& key0 = music->Instruments->Items(0)->Slots[0];
        EXPECT_EQ(key0.Wave.Data != nullptr, instruments > 1);
        if (instruments > 1) {
            EXPECT_EQ(key0.Wave.Length, DefaultWaveFrames);
            EXPECT_EQ(key0.Wave.SamplesPerSec, SampleRate);
            EXPECT_EQ(music->Instruments->Items(1)->Slots[0].Wave.Data, nullptr);
        }
        EXPECT_NE(music->Instruments->Items(0)->Slots[64].Wave.Data, nullptr) << "its stored keys stay";
    }
}

// ------------------------------------------------------------ tracks

TEST(MusicFormat, AnEventCountOfZeroOrLessReadsNoEvents)
{
    // Zero, minus one and the lowest int32 all read as no events and use no event bytes, so the
    // second track's record still lines up.
    for (const int32_t count : {0, -1, INT32_MIN}) {
        auto song = NewSmallSong();
        song->Tracks->Items(0)->ClearEvents();
        std::string record = RecordOf(*song);
        // OffsetOf points at the text after its length; 7 skips TrackA and its carriage return, 4
        // skips the Id and version, and the event count is the last 4 bytes of the 2284-byte body.
        const size_t countAt = OffsetOf(record, "TrackA\r") + 7 + 4 + 2284 - 4;
        // Guards the offset: the cleared track stores a count of 0 there.
        ASSERT_EQ(Int32At(record, countAt), 0);
        PutInt32(record, countAt, count);
        auto music = NewEngine();
        LoadRecord(*music, record);
        EXPECT_EQ(music->Tracks->Items(0)->EventCount(), 0) << count;
        EXPECT_EQ(music->Tracks->Items(1)->Name, "TrackB") << "the next track follows";
    }
}

TEST(MusicFormat, TrackLoadAppendsToTheEventsItHolds)
{
    auto song = NewSmallSong();
    TTrack& source = *song->Tracks->Items(0);
    const std::string record = RecordOf(source);
    auto music = NewEngine();
    TTrack& track = *music->Tracks->Items(0);
    LoadRecord(track, record);
    // Loading the same record a second time adds its events to those already held: 5 + 5 = 10. The
    // name is simply replaced.
    LoadRecord(track, record);
    EXPECT_EQ(track.EventCount(), 10);
    EXPECT_EQ(track.Name, "TrackA");
    EXPECT_FALSE(music->Modified) << "reading events does not mark the song modified";
}

// ------------------------------------------------------------ engine events

TEST(MusicFormat, OnSaveAndOnLoadCarryBytesAfterTheSectionRecords)
{
    auto song = NewSmallSong();
    // Whatever OnSave writes lands at the very end of the record, after the section records.
    song->OnSave = [&](TMusicObject* sender, TStream& stream) {
        EXPECT_EQ(sender, song.get());
        stream.WriteBuffer("tail", 4);
    };
    const std::string record = RecordOf(*song);
    EXPECT_EQ(record.substr(record.size() - 4), "tail");

    auto music = NewEngine();
    std::string seen;
    music->OnLoad = [&](TMusicObject* sender, TStream& stream) {
        EXPECT_EQ(sender, music.get());
        EXPECT_EQ(music->Tracks->SectionCount, 2) << "called after the section records";
        seen.resize(4);
        // The handler must read the four tail bytes, because LoadRecord fails if any byte is left.
        stream.ReadBuffer(seen.data(), 4);
    };
    LoadRecord(*music, record);
    EXPECT_EQ(seen, "tail");
}

TEST(MusicFormat, LoadingTheTracksReportsTheState)
{
    auto music = NewEngine();
    int calls = 0;
    // Loading a whole song should report exactly one state change, sent by the track collection
    // with the stopped state.
    music->OnStateChange = [&](TMusicObject* sender, int32_t state) {
        EXPECT_EQ(sender, music->Tracks.get());
        EXPECT_EQ(state, tsStopped);
        ++calls;
    };
    auto song = NewSmallSong();
    LoadRecord(*music, RecordOf(*song));
    EXPECT_EQ(calls, 1);
    // Cleared before the test ends: calls is declared after music and so is destroyed first, and
    // this keeps any later report from reaching the lambda.
    music->OnStateChange = nullptr;
}

} // namespace
