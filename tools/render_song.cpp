// Plays a song file offline the way the game plays it and writes what the engine renders as a WAV file,
// for listening to and measuring:
//   render_song <music file> <wav file> [sample rate] [seconds] [game]
// The song is started again whenever it has ended, at most one game step later, as the game does. With
// "game" the game's own sounds join in: the engine hum renewed every third step with a changing volume,
// pan and detune, bursts of laser fire and now and then an explosion.
#include "music/checked_load.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/lcl/file_stream.h"
#include "tools/song/wave_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A game step starts 35 ms after the previous one ended: about every fourth 10 ms buffer.
constexpr int32_t kBuffersPerStep = 4;

// The game's notes all carry id 0 and no duration.
constexpr int32_t kGameId = 0;
constexpr int32_t kHeld = -1;

class GamePlayer {
public:
    explicit GamePlayer(TMusic& music) : music_(music) {}

    void Step(bool sounds)
    {
        if (!music_.IsActive())
            music_.Play();
        if (sounds) {
            const std::lock_guard lock(EngineLock);
            const double t = step_ * 0.04;
            if (step_ % 120 < 40)
                Effect(5, 256);
            if (step_ % 75 == 30)
                Effect(6, step_ % 150 == 30 ? 512 : 384);
            if (step_ % 3 == 0)
                Engine(t);
        }
        ++step_;
    }

private:
    void Effect(int32_t octave, int32_t velocity)
    {
        TTrack& track = *music_.Tracks->Items(0);
        track.DoEvent(ekNoteOn, kGameId, Draw(6), octave, velocity, kHeld);
        track.DoEvent(ekNoteOff, kGameId, -1, 0, -1, kHeld);
    }

    // The craft sweeps across the screen and speeds up and slows down over a few seconds.
    void Engine(double t)
    {
        TTrack& track = *music_.Tracks->Items(1);
        track.DoEvent(ekNoteOff, kGameId, -1, 0, -1, kHeld);
        const double speed = 7.5 - 7.5 * std::cos(t * 2 * std::numbers::pi / 9);
        track.Synth.Params.Detune = static_cast<int32_t>(speed) * 100;
        track.Synth.Params.Pan = static_cast<int32_t>(120 * std::sin(t * 2 * std::numbers::pi / 5));
        track.Synth.Params.Volume = 32 + static_cast<int32_t>(343 * (0.5 + 0.5 * std::sin(t * 2 * std::numbers::pi / 7)));
        track.DoEvent(ekNoteOn, kGameId, 0, 3, 512, kHeld);
    }

    int32_t Draw(int32_t range)
    {
        seed_ = seed_ * 1103515245U + 12345U;
        return static_cast<int32_t>((seed_ >> 16) % static_cast<uint32_t>(range));
    }

    TMusic& music_;
    int32_t step_ = 0;
    uint32_t seed_ = 1;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <music file> <wav file> [sample rate] [seconds] [game]\n", argv[0]);
        return EXIT_FAILURE;
    }
    const int32_t rate = argc > 3 ? std::atoi(argv[3]) : DefaultSampleRate;
    const int32_t seconds = argc > 4 ? std::atoi(argv[4]) : 70;
    const bool sounds = argc > 5 && std::string(argv[5]) == "game";
    if (rate < MinSampleRate || rate > MaxSampleRate || seconds <= 0) {
        std::fprintf(stderr, "sample rate %d..%d, seconds above 0\n", MinSampleRate, MaxSampleRate);
        return EXIT_FAILURE;
    }
    try {
        SampleRate = static_cast<uint16_t>(rate);
        FramesPerBuffer = rate / 100;
        FillDefaultWave();
        TMusic music(nullptr, false);
        {
            TFileStream stream(argv[1], fmOpenRead | fmShareDenyWrite);
            if (!LoadStoredObject(music, stream)) {
                std::fprintf(stderr, "%s: not a sound song file\n", argv[1]);
                return EXIT_FAILURE;
            }
        }
        GamePlayer game(music);
        std::vector<TStereoFrame> output;
        TStereoFrame buffer[MaxFramesPerBuffer];
        for (int32_t index = 0; index < seconds * 100; ++index) {
            if (index % kBuffersPerStep == 0)
                game.Step(sounds);
            const std::lock_guard lock(EngineLock);
            music.Clock += 10;
            const int32_t frames = music.RenderBuffer(buffer, FramesPerBuffer);
            output.insert(output.end(), buffer, buffer + frames);
        }
        if (!WriteWaveFile(argv[2], rate, output)) {
            std::fprintf(stderr, "%s: cannot write\n", argv[2]);
            return EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
