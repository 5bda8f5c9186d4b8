#include "tools/song/score.h"

#include "music/music.h"
#include "tools/song/drum_sounds.h"
#include "tools/song/song_instruments.h"
#include "tools/song/tonal_sounds.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A chord of the song: the bass's root and the pad's three notes, lowest first.
struct Chord {
    int32_t Root;
    std::array<int32_t, 3> Pad;
};

constexpr Chord Am{45, {57, 60, 64}};
constexpr Chord F{41, {57, 60, 65}};
constexpr Chord C{36, {55, 60, 64}};
constexpr Chord G{43, {55, 59, 62}};
constexpr Chord E{40, {56, 59, 64}};
constexpr Chord Em{40, {55, 59, 64}};

// A minor, in five parts: intro, theme, melody, theme with melody, and a close on E that leads back to
// the start.
constexpr Chord kChords[SongBars] = {
    Am, F, C,  G,                // intro
    Am, F, C,  G,  Am, F, C, E,  // theme
    F,  G, Em, Am, F,  G, E, E,  // melody
    Am, F, C,  G,  Am, F, E, Am, // theme with melody
    F,  G, E,  E,                // close
};

enum class Passage { Intro, Theme, Melody, Reprise, Close };

Passage PassageOf(int32_t bar)
{
    if (bar < 4)
        return Passage::Intro;
    if (bar < 12)
        return Passage::Theme;
    if (bar < 20)
        return Passage::Melody;
    if (bar < 28)
        return Passage::Reprise;
    return Passage::Close;
}

constexpr int32_t kLastBar = SongBars - 1;

// The melodies, as note names with lengths in sixteenths; "r" rests. Each line is one bar.
constexpr std::string_view kMelody = "A4:4 C5:4 F5:6 E5:2 "
                                     "D5:4 B4:4 G4:4 B4:4 "
                                     "E5:6 D5:2 B4:4 G4:4 "
                                     "A4:12 r:4 "
                                     "A4:2 C5:2 F5:4 A5:4 G5:4 "
                                     "G5:4 F5:2 E5:2 D5:4 B4:4 "
                                     "G#4:4 B4:4 E5:4 G#5:4 "
                                     "A5:4 G#5:4 E5:4 B4:4";
constexpr std::string_view kReprise = "E5:6 D5:2 C5:4 E5:4 "
                                      "F5:6 E5:2 D5:4 C5:4 "
                                      "E5:4 G5:4 C6:4 G5:4 "
                                      "D5:6 B4:2 G5:8 "
                                      "A5:4 E5:4 C5:4 E5:4 "
                                      "F5:4 A5:4 C6:4 A5:4 "
                                      "B5:6 G#5:2 E5:4 D5:4 "
                                      "C5:4 B4:4 A4:8";

// Note names count from C; key 69 is A4.
int32_t NoteKey(std::string_view name)
{
    static constexpr int32_t kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("bad note name");
    int32_t key = kSemitones[name[0] - 'A'];
    size_t at = 1;
    if (name[at] == '#') {
        ++key;
        ++at;
    }
    return key + (name[at] - '0' + 1) * 12;
}

// The records are filled in directly, as the music file stores them.
void AppendEvent(TTrack& track, const TMusicEvent& event)
{
    track.Events.push_back(std::make_unique<TMusicEvent>(event));
}

// Appends notes to one track in time order; every note gets its own id.
class Part {
public:
    explicit Part(TTrack& track) : track_(track) {}

    void Note(int32_t bar, int32_t step, int32_t key, int32_t velocity, int32_t durationMs)
    {
        AppendEvent(track_, {ekNoteOn, nextId_++, key, velocity, bar * BarMs + step * StepMs, durationMs});
    }

private:
    TTrack& track_;
    int32_t nextId_ = 1;
};

// Volume is the track's fader, over FullVolume.
TTrack& AddTrack(TTracks& tracks, int32_t id, const char* name, int32_t instrument, int32_t volume = FullVolume)
{
    TTrack& track = *tracks.Items(tracks.AddItem(id));
    track.Name = name;
    track.InstrumentIndex = instrument;
    track.Synth.Params.Volume = volume;
    return track;
}

// Sixteen characters a bar, one per sixteenth; a blank step is '.'.
bool Hits(std::string_view pattern, int32_t step)
{
    return pattern[step] != '.';
}

void WriteDrums(Part& drums)
{
    constexpr int32_t kKick = 380, kSnare = 330, kGhost = 150, kHat = 150, kAccent = 200, kOpen = 170;
    constexpr int32_t kHitMs = 100;
    for (int32_t bar = 0; bar < SongBars; ++bar) {
        const Passage passage = PassageOf(bar);
        const bool fourth = bar % 4 == 3;
        std::string_view kick = "K.....K.K.......";
        std::string_view snare = fourth ? "....S.......S.sS" : "....S.......S...";
        std::string_view hats = "h.h.h.h.h.h.h.o.";
        if (passage == Passage::Melody) {
            kick = "K.......K.K.....";
            hats = "hhhhhhhhhhhhhh.h";
        }
        if (passage == Passage::Intro) {
            // The loop lands on the first beat with kick and open hat, then the beat builds up.
            kick = bar == 0 ? "K..............." : bar < 3 ? "K.......K......." : "K.......K.K.....";
            snare = bar < 3 ? "................" : "....S.......S.SS";
            hats = bar == 0 ? "o..............." : "h.h.h.h.h.h.h.h.";
        }
        if (bar == kLastBar) {
            // The fill runs up to the bar line, where the next pass lands on kick and open hat.
            kick = "K.......K.......";
            snare = "....S...S.S.sSSS";
            hats = "h.h.h.h.......o.";
        }
        for (int32_t step = 0; step < StepsPerBar; ++step) {
            if (Hits(kick, step))
                drums.Note(bar, step, KickKey, kKick, kHitMs);
            if (Hits(snare, step))
                drums.Note(bar, step, SnareKey, snare[step] == 's' ? kGhost : kSnare, kHitMs);
            if (hats[step] == 'o')
                drums.Note(bar, step, OpenHatKey, kOpen, kHitMs);
            else if (Hits(hats, step))
                drums.Note(bar, step, ClosedHatKey, step % 4 == 0 ? kAccent : kHat, kHitMs);
        }
    }
}

void WriteBass(Part& bass)
{
    constexpr int32_t kVelocity = 300, kOffbeat = 240;
    for (int32_t bar = 2; bar < SongBars; ++bar) {
        const Passage passage = PassageOf(bar);
        // 'R' the root, 'O' its octave; each note lasts to the next.
        std::string_view pattern = "R.R.O.R.R.R.O.R.";
        if (passage == Passage::Intro)
            pattern = "R.......R.......";
        if (passage == Passage::Melody)
            pattern = "R..RR.O.R..RR.O.";
        if (bar == kLastBar)
            pattern = "R.R.O.R.R.......";
        const int32_t root = kChords[bar].Root;
        for (int32_t step = 0; step < StepsPerBar; ++step) {
            if (!Hits(pattern, step))
                continue;
            int32_t length = 1;
            while (step + length < StepsPerBar && !Hits(pattern, step + length))
                ++length;
            const int32_t key = pattern[step] == 'O' ? root + 12 : root;
            bass.Note(bar, step, key, step % 4 == 0 ? kVelocity : kOffbeat, length * StepMs - 30);
        }
    }
}

void WritePad(Part& pad)
{
    for (int32_t bar = 0; bar < SongBars; ++bar) {
        const int32_t velocity = PassageOf(bar) == Passage::Intro ? 90 : 105;
        // Each chord is released just before the next, which takes over while it fades; the last one
        // is gone before the song starts over.
        const int32_t length = bar == kLastBar ? BarMs - 400 : BarMs - 80;
        for (const int32_t key : kChords[bar].Pad)
            pad.Note(bar, 0, key, velocity, length);
    }
}

void WriteArp(Part& arp)
{
    constexpr int32_t kAccent = 130, kSoft = 95;
    constexpr int32_t kOrder[2][StepsPerBar] = {
        {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3},
        {0, 2, 1, 3, 2, 1, 0, 2, 1, 3, 2, 1, 3, 2, 1, 2},
    };
    for (int32_t bar = 0; bar < SongBars; ++bar) {
        const Passage passage = PassageOf(bar);
        const auto& pad = kChords[bar].Pad;
        const int32_t tones[] = {pad[0] + 12, pad[1] + 12, pad[2] + 12, pad[0] + 24};
        // The arpeggio grows through the intro and steps back while the melody plays.
        double level = 1.0;
        if (passage == Passage::Intro)
            level = 0.55 + 0.15 * bar;
        else if (passage == Passage::Melody || passage == Passage::Reprise)
            level = 0.75;
        else if (passage == Passage::Close)
            level = 1.0 - 0.08 * (bar - 28);
        const int32_t steps = bar == kLastBar ? 12 : StepsPerBar;
        const auto& order = kOrder[passage == Passage::Melody ? 1 : 0];
        for (int32_t step = 0; step < steps; ++step) {
            const int32_t velocity = static_cast<int32_t>((step % 4 == 0 ? kAccent : kSoft) * level);
            arp.Note(bar, step, tones[order[step]], velocity, 100);
        }
    }
}

void WriteMelody(Part& bell, int32_t firstBar, std::string_view melody)
{
    constexpr int32_t kVelocity = 210;
    int32_t step = firstBar * StepsPerBar;
    size_t at = 0;
    while (at < melody.size()) {
        size_t end = melody.find(' ', at);
        if (end == std::string_view::npos)
            end = melody.size();
        const std::string_view token = melody.substr(at, end - at);
        at = end + 1;
        const size_t colon = token.find(':');
        const int32_t length = std::stoi(std::string(token.substr(colon + 1)));
        if (token.substr(0, colon) != "r")
            bell.Note(0, step, NoteKey(token.substr(0, colon)), kVelocity, length * StepMs - 20);
        step += length;
    }
}

void PlaceSection(TTracks& tracks)
{
    constexpr std::string_view kName = "Song";
    TSection& song = tracks.Sections[0];
    song = TSection{};
    song.Id = SongSectionId;
    song.ParentId = -1;
    song.Name[0] = static_cast<uint8_t>(kName.size());
    std::memcpy(song.Name + 1, kName.data(), kName.size());
    song.Mode = 0;
    song.Loop = 1;
    // A fixed length ends the pass exactly on the last bar line, whatever still rings.
    song.FixedLength = 1;
    song.RestartOffset = 0;
    song.Length = SongMs;
    song.NextId = 0;
    tracks.SectionCount = 1;
}

} // namespace

void ComposeSong(TMusic& music)
{
    music.Name = "zandrovel";
    music.Comment = "Theme and sound effects of the game, composed by tools/compose_song";
    BuildInstruments(*music.Instruments);

    TTracks& tracks = *music.Tracks;
    tracks.Clear();
    AddTrack(tracks, 0, "Effects", EffectsInstrument);
    // The hum is renewed every third game step: a damped release fades the old note out within a few
    // tens of milliseconds while the new one fades in, without piling voices up.
    AddTrack(tracks, 0, "Engine", EngineInstrument).SustainMode = 0;

    TTrack& drumTrack = AddTrack(tracks, SongSectionId, "Drums", DrumInstrument, 46);
    Part drums(drumTrack);
    Part bass(AddTrack(tracks, SongSectionId, "Bass", BassInstrument, 41));
    TTrack& padTrack = AddTrack(tracks, SongSectionId, "Pad", PadInstrument, 72);
    Part pad(padTrack);
    TTrack& arpTrack = AddTrack(tracks, SongSectionId, "Arp", ArpInstrument, 80);
    Part arp(arpTrack);
    TTrack& bellTrack = AddTrack(tracks, SongSectionId, "Bell", BellInstrument, 72);
    Part bell(bellTrack);

    // The pad drifts slowly from side to side, once a bar; the arpeggio sits right, the bell left.
    TSynthEffect& sway = padTrack.Synth.Effects.Tremolo;
    sway.Enabled = 1;
    sway.Delay = 0;
    sway.HeldOnly = 0;
    sway.Speed = 33;
    sway.Depth = 0;
    sway.Amount = 25;
    arpTrack.Synth.Params.Pan = 28;
    bellTrack.Synth.Params.Pan = -20;

    WriteDrums(drums);
    WriteBass(bass);
    WritePad(pad);
    WriteArp(arp);
    WriteMelody(bell, 12, kMelody);
    WriteMelody(bell, 20, kReprise);
    // Marks the song's end on the last bar line: a note-off that finds no voice.
    AppendEvent(drumTrack, {ekNoteOff, 0, 0, 0, SongMs, 0});
    PlaceSection(tracks);
}
