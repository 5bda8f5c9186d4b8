#include "tools/song/song_instruments.h"

#include "music/instruments.h"
#include "tools/song/drum_sounds.h"
#include "tools/song/effect_sounds.h"
#include "tools/song/tonal_sounds.h"

#include <initializer_list>
#include <string>

namespace {

// A decay this slow leaves a released note's fade to its sample.
constexpr uint16_t kFadesBySample = 600;

struct InstrumentPlan {
    const char* Name;
    uint16_t Decay;
    std::initializer_list<KeySample (*)()> Samples;
};

} // namespace

void BuildInstruments(TInstruments& instruments)
{
    const InstrumentPlan plans[SongInstrumentCount] = {
        {"Effects", kFadesBySample, {LaserSample, ExplosionSample}},
        {"Engine", DefaultDecay, {EngineSample}},
        {"Drums", kFadesBySample, {KickSample, SnareSample, ClosedHatSample, OpenHatSample}},
        // A released bass note fades a little faster than its pluck.
        {"Bass", 16, {BassSample}},
        // The pad loops while it sounds, so its release is the decay: about 0.3 s to silence.
        {"Pad", 10, {PadSample}},
        {"Arp", kFadesBySample, {ArpSample}},
        {"Bell", 40, {BellSample}},
    };
    instruments.Clear();
    for (int32_t index = 0; index < SongInstrumentCount; ++index)
        instruments.AddItem(index);
    // Adding instruments gives instrument 0 the built-in sine on key 0; the song does not store it.
    for (int32_t index = 0; index < SongInstrumentCount; ++index) {
        TInstrument& instrument = *instruments.Items(index);
        instrument.Clear();
        instrument.Name = plans[index].Name;
        instrument.Decay = plans[index].Decay;
        for (const auto make : plans[index].Samples)
            PutKeySample(instrument, make());
    }
}
