/*
 * Builds songs and byte buffers for the song-format tests. NewSmallSong fills an engine with
 * nonzero values in ordinary, reserved and opaque fields alike, across instruments, tuning
 * systems, tracks, events and section records. A field that a save drops or a load misreads would
 * then show up as a changed value. RecordOf and SongFileOf give the saved bytes, and StreamOf
 * turns bytes back into a stream positioned for reading. OffsetOf, Int32At and PutInt32 let a test
 * find a value inside those bytes and patch it.
 */
#include "tests/music/format_song.h"

#include "music/format/file_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each event is appended in call order and owned by the track through its unique_ptr. NewSmallSong
// adds events out of time order, at 500, 750 and then 0.
void AddEvent(TTrack& track, int32_t kind, int32_t id, int32_t pitch, int32_t velocity, int32_t time, int32_t duration,
              TWaveData* wave = nullptr)
{
    auto event = std::make_unique<TMusicEvent>();
    *event = TMusicEvent{kind, id, pitch, velocity, time, duration, wave};
    track.Events.push_back(std::move(event));
}

void SetSectionRecord(TSection& section, int32_t id, const std::string& name, uint8_t mode)
{
    section = TSection{};
    section.Id = id;
    section.ParentId = -1;
    // Name is length-prefixed: byte 0 holds the length and the characters follow it.
    section.Name[0] = static_cast<uint8_t>(name.size());
    std::memcpy(section.Name + 1, name.data(), name.size());
    section.Mode = mode;
    section.Loop = 1;
    section.RestartOffset = 5;
    section.Length = 4000;
    section.NextId = -1;
    // Reserved bytes get distinct nonzero values so they can be seen in the saved record.
    section.Reserved = 0x11;
    section.Reserved2[15] = 0x22;
}

} // namespace

std::string RecordOf(TMusicObject& object)
{
    TMemoryStream stream;
    object.SaveToStream(stream);
    // The stream's whole content, read from Memory and Size, returned as a string.
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

std::string SongFileOf(TMusic& music)
{
    const TFileHeader header = MakeFileHeader("Music");
    // A song file is the "Music" header followed by the song's own record.
    return std::string(header.begin(), header.end()) + RecordOf(music);
}

std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The position goes back to 0 so that a load reads from the first byte.
    stream->SetPosition(0);
    return stream;
}

std::unique_ptr<TMusic> NewEngine()
{
    return std::make_unique<TMusic>(nullptr, false);
}

std::unique_ptr<TMusic> NewSmallSong()
{
    auto music = NewEngine();
    music->Name = "Small song";
    music->Comment = "made for\r\nthe tests";
    music->Text1 = "T1";
    music->Text4 = "fourth";
    music->Reserved = 0x1234;
    music->ChannelMode = 1;
    music->Tempo = 90;
    // Reserved bytes get 1 to 128, so no two of them are equal and none is zero.
    for (int i = 0; i < 128; ++i)
        music->ReservedBlock[i] = static_cast<uint8_t>(i + 1);
    music->MasterSynth.Params.Volume = 100;
    music->MasterSynth.Params.Reserved1[3] = 7;
    music->MasterSynth.Params.Reserved2[1747] = 8;
    music->MasterSynth.Effects.Glide.Enabled = 1;
    music->MasterSynth.Effects.Reserved[159] = 9;

    const int16_t shortWave[] = {1, -1, 2, -2, 3, -3};
    TInstrument& first = *music->Instruments->Items(0);
    first.Name = "InstA";
    first.Comment = "first";
    first.Version[0] = 3;
    first.Reserved[0] = 1;
    first.Reserved[111] = 2;
    first.VolumeOffset = -3;
    first.PanOffset = 4;
    first.FixedPitch = 1;
    first.Reserved2 = 0xBEEF;
    first.Decay = 30;
    first.Percussive = 1;
    first.Reserved3 = 5;
    // Slot 0, slot 64 and the second instrument's slot 127 each take a different start and count
    // from the same short array.
    first.SetSample(0, shortWave, 3);
    first.Slots[0].Wave.SamplesPerSec = 22050;
    first.Slots[0].Wave.SampleBits = 8;
    first.Slots[0].Wave.ChannelCount = 1;
    first.Slots[0].Wave.Reserved[7] = 0x33;
    first.Slots[0].LoopMode = 2;
    first.Slots[0].LoopStart = 1;
    first.Slots[0].LoopEnd = 3;
    first.Slots[0].Detune = -12;
    first.Slots[0].Reserved[31] = 0x44;
    first.Slots[0].Reserved3[0] = 0x55;
    first.SetSample(64, shortWave + 2, 2);
    first.Slots[64].Wave.SamplesPerSec = 8000;
    first.Slots[64].Wave.SampleBits = 16;
    first.Slots[64].Wave.ChannelCount = 2;
    // AddItem returns the new item's index, which Items then looks up.
    TInstrument& second = *music->Instruments->Items(music->Instruments->AddItem(7));
    second.Name = "InstB";
    second.SetSample(127, shortWave, 1);
    second.Slots[127].Wave.SamplesPerSec = 44100;
    second.Slots[127].Wave.SampleBits = 16;
    second.Slots[127].Wave.ChannelCount = 2;

    TSystem& tuning = *music->Systems->Items(0);
    tuning.Name = "SysA";
    tuning.Reserved = 1;
    tuning.Reserved2 = 0xDEADBEEF;
    tuning.Reserved3[27] = 2;
    tuning.Tuning[1] = -0.5;
    tuning.Tuning[23] = 0.25;
    music->Systems->Items(music->Systems->AddItem(2))->Name = "SysB";

    TTrack& track = *music->Tracks->Items(0);
    track.Name = "TrackA";
    track.Kind = tkChord;
    track.Channel = 3;
    track.SystemIndex = 1;
    track.InstrumentIndex = 1;
    track.Opaque = 0x66;
    track.Solo = 1;
    track.Armed = 1;
    track.Opaque8[7] = 0x77;
    track.OpaqueWord = 0x01020304;
    track.Opaque124[123] = 0x88;
    track.SustainMode = -1;
    track.DecayOffset = 6;
    track.LowKey = 36;
    track.HighKey = 96;
    track.Synth.Params.Pan = -20;
    track.Synth.Effects.Tremolo.Depth = 70;
    AddEvent(track, ekNoteOn, 1, 67, 100, 500, 250);
    AddEvent(track, ekNoteOff, 1, 67, 0, 750, -1);
    AddEvent(track, ekNoteOn, 2, 62, 90, 0, 100);
    // Four samples, with Length 2 and two channels, attached to an audio event.
    auto* audio = new TWaveData{};
    audio->SamplesPerSec = 11025;
    audio->SampleBits = 16;
    audio->ChannelCount = 2;
    audio->Reserved[0] = 0x99;
    audio->Length = 2;
    audio->Data = new int16_t[4]{10, 20, 30, 40};
    AddEvent(track, ekAudio, 3, 0, 80, 1000, -1, audio);
    AddEvent(track, ekSection, 0, 1, 0, 1200, -1);
    TTrack& other = *music->Tracks->Items(music->Tracks->AddItem(1));
    other.Name = "TrackB";

    SetSectionRecord(music->Tracks->Sections[0], 0, "Intro", 0);
    SetSectionRecord(music->Tracks->Sections[1], 1, "Loop", 1);
    // The count covers only the two section records filled above.
    music->Tracks->SectionCount = 2;
    // After all the edits above, the song is left marked as unmodified.
    music->Modified = false;
    return music;
}

size_t OffsetOf(const std::string& bytes, const std::string& text)
{
    const size_t offset = bytes.find(text);
    // A missing text is recorded as a failure, and npos is still returned.
    EXPECT_NE(offset, std::string::npos) << text;
    return offset;
}

int32_t Int32At(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    // memcpy reads the four bytes in host byte order at any offset, aligned or not.
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

void PutInt32(std::string& bytes, size_t offset, int32_t value)
{
    // Overwrites four bytes in place; the string must already reach offset + 4.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}
