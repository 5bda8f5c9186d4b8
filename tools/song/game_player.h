#pragma once
#include "music/kernel_settings.h"
#include "music/music.h"

#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>

// Plays a song the way the game does, one game step at a time: the song is started again whenever it has
// ended, and with Sounds the game's own notes join in: the engine hum renewed every third step with a
// changing volume, pan and detune, bursts of laser fire and now and then an explosion. Header only, so that
// the benchmarks play the same steps as the render tool.
class TGamePlayer {
public:
    // A game step starts 35 ms after the previous one ended: about every fourth 10 ms buffer.
    static constexpr int32_t BuffersPerStep = 4;

    TGamePlayer(TMusic& music, bool sounds) : music_(music), sounds_(sounds) {}

    // One 10 ms output buffer as the audio callback makes it, with a game step before it when one is due.
    int32_t RenderBuffer(TStereoFrame* buffer)
    {
        if (buffers_++ % BuffersPerStep == 0)
            Step();
        const std::lock_guard lock(EngineLock);
        music_.Clock += 10;
        return music_.RenderBuffer(buffer, FramesPerBuffer);
    }

private:
    // The game's notes all carry id 0 and no duration.
    static constexpr int32_t GameId = 0;
    static constexpr int32_t Held = -1;

    void Step()
    {
        if (!music_.IsActive())
            music_.Play();
        if (sounds_) {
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

    void Effect(int32_t octave, int32_t velocity)
    {
        TTrack& track = *music_.Tracks->Items(0);
        track.DoEvent(ekNoteOn, GameId, Draw(6), octave, velocity, Held);
        track.DoEvent(ekNoteOff, GameId, -1, 0, -1, Held);
    }

    // The craft sweeps across the screen and speeds up and slows down over a few seconds.
    void Engine(double t)
    {
        TTrack& track = *music_.Tracks->Items(1);
        track.DoEvent(ekNoteOff, GameId, -1, 0, -1, Held);
        const double speed = 7.5 - 7.5 * std::cos(t * 2 * std::numbers::pi / 9);
        track.Synth.Params.Detune = static_cast<int32_t>(speed) * 100;
        track.Synth.Params.Pan = static_cast<int32_t>(120 * std::sin(t * 2 * std::numbers::pi / 5));
        track.Synth.Params.Volume =
            32 + static_cast<int32_t>(343 * (0.5 + 0.5 * std::sin(t * 2 * std::numbers::pi / 7)));
        track.DoEvent(ekNoteOn, GameId, 0, 3, 512, Held);
    }

    int32_t Draw(int32_t range)
    {
        seed_ = seed_ * 1103515245U + 12345U;
        return static_cast<int32_t>((seed_ >> 16) % static_cast<uint32_t>(range));
    }

    TMusic& music_;
    bool sounds_;
    int64_t buffers_ = 0;
    int32_t step_ = 0;
    uint32_t seed_ = 1;
};
