#include "app/value_helpers.h"
#include "music/music.h"
#include "music/music_audio_sum_tracks.h"

#include <algorithm>

// With EngineLock held, on the driver's thread: allocates nothing.
int32_t TMusic::RenderBuffer(TStereoFrame* buffer, int32_t frames)
{
    frames = std::clamp(frames, 0, MaxFramesPerBuffer);
    Tracks->Advance();
    // A synthesiser left without voices has rendered silence, which adds nothing.
    const TSynth* entries[MixTableSize];
    int32_t sounding = 0;
    const int32_t trackCount = Tracks->CountOf(-1);
    for (int32_t i = 0; i < trackCount; ++i) {
        TSynth& synth = Tracks->Items(i)->Synth;
        // Tracks beyond the table still render, so that their voices age and
        // end and their sections go on; they are not heard.
        synth.Render(frames);
        if (i < MaxMixedTracks && synth.VoiceCount > 0)
            entries[sounding++] = &synth;
    }
    MasterSynth.Render(frames);
    if (MasterSynth.VoiceCount > 0)
        entries[sounding++] = &MasterSynth;
    MixSynths(entries, sounding, MasterSynth.Params, ChannelMode, buffer, frames);
    return frames;
}
