/*
 * Pushes the synthesiser's fixed-point arithmetic to its 32-bit ends. The fixture builds one
 * instrument whose key 0 holds a 16-frame sample marked as recorded at 65,535 Hz, and sets the
 * output rate to 100 Hz, so a single key already reaches rates near the int32 top. Each case in
 * the table builds a fresh synth, sets up a held voice or a note-on with one effect, and runs one
 * step. It then reads a single field, which must equal the exact result or the clamped 32-bit
 * limit.
 */
#include "music/kernel_settings.h"
#include "music/music.h"
#include "tests/music/synth_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr int32_t Top = std::numeric_limits<int32_t>::max();
constexpr int32_t Bottom = std::numeric_limits<int32_t>::min();
// Note 127 on key 0 of a sample taken at 65,535 Hz, played at 100 Hz: the
// highest rate a key reaches without detune. Note 0 gives LowRate.
constexpr int32_t HighRate = 2059226056;
constexpr int32_t LowRate = 1342157;

// Products of rates, gains, speeds and depths at the ends of what a song and
// the settings allow come out true, or as the nearest 32-bit value where the
// true one does not fit.
class SynthExtremes : public testing::Test {
protected:
    void SetUp() override
    {
        // SampleRate is shared global state. SavedSampleRate was taken when the fixture was built,
        // before this line runs, and TearDown puts it back.
        SampleRate = 100;
        Instrument = Music->Instruments->Items(Music->Instruments->AddItem(5));
        // Sixteen interleaved stereo frames, every value 1000.
        const std::vector<int16_t> frames(2 * 16, 1000);
        Instrument->SetSample(0, frames.data(), 16);
        Instrument->Slots[0].Wave.SamplesPerSec = 65535;
    }

    void TearDown() override { SampleRate = SavedSampleRate; }

    std::unique_ptr<TSynth> Fresh() { return MakeSynth(Music.get()); }

    // A held, sounding note voice on the instrument's key 0 with effects.
    static TVoice& HeldVoice(TSynth& synth, int32_t note, int32_t rate)
    {
        // Pedal 1 holds the voice, and its gains of 20 are the base that the repeat gain case adds
        // to.
        AddVoice(synth,
                 {.Note = note, .SlotKey = 0, .Rate = rate, .GainL = 20, .GainR = 20, .Pedal = 1, .UseEffects = true});
        return synth.Voices[synth.VoiceCount - 1];
    }

    void NoteOn(TSynth& synth, int32_t note, int32_t decayOffset = 0)
    {
        synth.NoteOn(2, note, 0, 100, 0, 1, 0, 128, 0, 0, 0, 0, 1, 1, decayOffset, true);
    }

    static TSynthEffect& Only(TSynthEffect& effect)
    {
        // The effect is enabled at once, for held and released voices alike, so the single step a
        // case renders already applies it.
        effect.Enabled = true;
        effect.Delay = 0;
        effect.HeldOnly = false;
        return effect;
    }

    const uint16_t SavedSampleRate = SampleRate;
    std::unique_ptr<TMusic> Music = std::make_unique<TMusic>(nullptr, false);
    TInstrument* Instrument = nullptr;
};

using TPrepare = std::function<void(TSynth&, TVoice&)>;
using TLook = std::function<int64_t(const TSynth&)>;

struct ExtremeCase {
    const char* Name;
    std::function<int64_t()> Observe;
    int64_t Expected;
};

TEST_F(SynthExtremes, ProductsGiveTheirTrueValueOrTheNearestLimit)
{
    // Plays toNote over a held voice at fromNote and fromRate with glide on, and returns the
    // per-step rate change. A voice count of one shows that the note glided the held voice instead
    // of starting another.
    const auto glideStep = [this](int32_t fromNote, int32_t fromRate, int32_t toNote, int32_t speed) {
        auto synth = Fresh();
        TSynthEffect& glide = synth->Effects.Glide;
        glide.Enabled = true;
        glide.Depth = 4 * 127;
        glide.Speed = speed;
        glide.Amount = 1000; // every note passes the loudness test
        HeldVoice(*synth, fromNote, fromRate);
        NoteOn(*synth, toNote);
        EXPECT_EQ(synth->VoiceCount, 1) << "glides";
        return int64_t{synth->Voices[0].GlideStep};
    };
    // Renders one step of a held voice at Rate after Prepare and gives what Look reads.
    const auto step = [this](int32_t rate, const TPrepare& prepare, const TLook& look) {
        auto synth = Fresh();
        TVoice& voice = HeldVoice(*synth, 60, rate);
        // Unity gains give the tremolo cases a known starting level.
        voice.GainL = voice.GainR = UnityGain;
        prepare(*synth, voice);
        // No frames are mixed; only the per-step updates run.
        synth->Render(0);
        return look(*synth);
    };
    const auto currentRate = [](const TSynth& synth) { return int64_t{synth.Voices[0].CurrentRate}; };
    const auto currentGainL = [](const TSynth& synth) { return int64_t{synth.Voices[0].CurrentGainL}; };
    const auto currentGainR = [](const TSynth& synth) { return int64_t{synth.Voices[0].CurrentGainR}; };
    const auto newestRate = [](const TSynth& synth) { return int64_t{synth.Voices[synth.VoiceCount - 1].Rate}; };
    const auto newestStartGainL = [](const TSynth& synth) {
        return int64_t{synth.Voices[synth.VoiceCount - 1].StartGainL};
    };
    const TPrepare runawayGlide = [](TSynth& synth, TVoice& voice) {
        Only(synth.Effects.Glide);
        // Ten below Top with a step of 100 would pass the int32 top on the first step, and the
        // case expects it to stop at Top.
        voice.GlideRate = Top - 10;
        voice.GlideStep = 100;
    };
    const auto vibrato = [](int32_t speed, int32_t depth, int32_t amount, int32_t phase) -> TPrepare {
        return [=](TSynth& synth, TVoice& voice) {
            TSynthEffect& effect = Only(synth.Effects.Vibrato);
            effect.Speed = speed;
            effect.Depth = depth;
            effect.Amount = amount;
            voice.VibratoPhase = phase;
        };
    };
    // A phase of 1571 thousandths of a radian: sin is all but 1.
    const TPrepare widestTremolo = [](TSynth& synth, TVoice&) {
        TSynthEffect& effect = Only(synth.Effects.Tremolo);
        effect.Speed = 1571;
        effect.Depth = Top;
        effect.Amount = -Top;
    };
    // A repeat in every step, the first one at the step count after Steps.
    const auto repeat = [](int32_t depth, int32_t amount, int32_t steps) -> TPrepare {
        // In the gain case a repeat voice starts at 20 + 2 × Top / 100 = 42,949,692, which needs
        // the product 4,294,967,294 to be kept past 32 bits.
        return [=](TSynth& synth, TVoice& voice) {
            TSynthEffect& effect = Only(synth.Effects.Repeat);
            effect.Speed = 5000;
            effect.Depth = depth;
            effect.Amount = amount;
            voice.RepeatSteps = steps;
        };
    };
    const TPrepare releasedAtTheLowestGain = [](TSynth&, TVoice& voice) {
        voice.Released = true;
        voice.GainL = Bottom;
    };

    // At glide speed 8192 one step covers the whole interval. Going up from rate 1 gives
    // 2,059,226,056 − 1, and going down to note 0 gives 1,342,157 − 2,059,226,056 =
    // −2,057,883,899. At speed Top the step would not fit, so it clamps to Top or Bottom.
    const std::vector<ExtremeCase> cases = {
        {"the highest rate of a key",
         [&] {
             auto synth = Fresh();
             // A fresh synth has no held voice, so the note starts voice 0 and its rate comes
             // straight from the key.
             NoteOn(*synth, 127);
             return int64_t{synth->Voices[0].Rate};
         },
         HighRate},
        {"glide step over the widest interval up", [&] { return glideStep(127, 1, 127, 8192); }, HighRate - 1},
        {"glide step over the widest interval down", [&] { return glideStep(127, HighRate, 0, 8192); },
         LowRate - HighRate},
        {"glide step too large up", [&] { return glideStep(127, 1, 127, Top); }, Top},
        {"glide step too large down", [&] { return glideStep(127, HighRate, 0, Top); }, Bottom},
        {"glide step of the lowest speed", [&] { return glideStep(127, 1, 127, Bottom); }, Bottom},
        {"glide gains of a decay that never fades",
         [&] {
             auto synth = Fresh();
             Only(synth->Effects.Glide).Amount = 1000; // every note passes the loudness test
             HeldVoice(*synth, 60, UnityRate);
             NoteOn(*synth, 60, 1000000000 - Instrument->Decay);
             return int64_t{synth->Voices[0].GainL};
         },
         100},
        {"a glide heading away stops at the top", [&] { return step(UnityRate, runawayGlide, currentRate); }, Top},
        {"vibrato drift past 2^31 in 32 bits",
         [&] { return step(UnityRate, vibrato(0, 0, 10000, 1000000), currentRate); }, UnityRate + 1000000},
        {"vibrato on the highest rate", [&] { return step(Top - 5, vibrato(1571, 1000, 0, 0), currentRate); }, Top},
        {"tremolo of the widest swings, left", [&] { return step(UnityRate, widestTremolo, currentGainL); }, Top},
        {"tremolo of the widest swings, right", [&] { return step(UnityRate, widestTremolo, currentGainR); },
         UnityGain},
        {"repeat gain step past 2^31 in 32 bits", [&] { return step(UnityRate, repeat(0, Top, 1), newestStartGainL); },
         20 + int64_t{Top} * 2 / 100},
        // Round(sin(1 / 50) x 2,499,999,950)
        {"repeat swing past 2^31 in 32 bits", [&] { return step(UnityRate, repeat(50000000, 0, 0), newestRate); },
         UnityRate + 49996666},
        {"repeat swing on the highest rate", [&] { return step(Top - 5, repeat(1000000, 0, 0), newestRate); }, Top},
        {"decay of the lowest gain",
         [&] {
             // One released step takes an eighth of the gain away: −2,147,483,648 + 268,435,456 =
             // −1,879,048,192, reached without overflowing at the lowest gain.
             return step(UnityRate, releasedAtTheLowestGain,
                         [](const TSynth& synth) { return int64_t{synth.Voices[0].GainL}; });
         },
         Bottom - Bottom / 8},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each result is compared as int64, so a value that wrapped instead of clamping shows up
        // as a mismatch.
        EXPECT_EQ(c.Observe(), c.Expected);
    }
}

} // namespace
