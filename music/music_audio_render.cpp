#include "app/value_helpers.h"
#include "music/music.h"
#include "music/music_audio_mix.h"

#include <algorithm>

// With EngineLock held, on the driver's thread: allocates nothing.
int32_t TMusic::RenderBuffer(TStereoFrame* buffer, int32_t frames)
{
    frames = std::clamp(frames, 0, MaxFramesPerBuffer);
    Tracks->Advance();
    const TSynth* entries[MixTableSize];
    const int32_t trackCount = MinValue(Tracks->CountOf(-1), MaxMixedTracks);
    for (int32_t i = 0; i < trackCount; ++i) {
        TSynth& synth = Tracks->Items(i)->Synth;
        synth.Render(frames);
        entries[i] = &synth;
    }
    MasterSynth.Render(frames);
    entries[trackCount] = &MasterSynth;
    MixSynths(entries, trackCount + 1, MasterSynth.Params, ChannelMode, buffer, frames);
    return frames;
}
