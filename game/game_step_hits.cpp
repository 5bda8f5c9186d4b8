/*
 * Handles the collision part of a game step and the sounds it starts. TestHits checks each enemy
 * in turn against the ship's centre line; on a hit it plays an effect note, slows the ship, draws
 * an explosion with vibration, respawns the enemy and changes the lives count. RenewEngineSound
 * restarts the engine note with parameters taken from the speed and the ship's position. Each use
 * of the song takes EngineLock and is skipped when the song has no tracks.
 */
#include "game/main_window.h"

#include "app/app.h"
#include "app/draw_image.h"
#include "app/random.h"
#include "app/value_helpers.h"
#include "music/kernel_settings.h"
#include "music/music_event.h"

#include <cstdlib>
#include <mutex>

namespace {

constexpr int32_t HitSlowdown = 5;
constexpr int32_t ExplosionFrames = 6;
constexpr uint8_t ExplosionAlpha = 50;
constexpr int32_t EngineTrack = 1;

// Both halves of an effect note: the note-off follows its note-on at once.
void NoteOnAndOff(TTrack& track, int32_t pitch, int32_t octave, int32_t velocity)
{
    track.DoEvent(ekNoteOn, 0, pitch, octave, velocity, -1);
    track.DoEvent(ekNoteOff, 0, -1, 0, -1, -1);
}

// A song loaded from a file that stores no track has none; every lookup
// would otherwise bring a default track back into the song.
bool HasTracks(TMusic& music)
{
    return music.Tracks->CountOf(-1) > 0;
}

} // namespace

void TfrmMain::SendEffectNote(int32_t octave, int32_t velocity)
{
    // The pitch is drawn before the lock is taken, so the random draw does not lengthen the hold.
    const int32_t pitch = Random(6);
    const std::lock_guard lock(EngineLock);
    if (HasTracks(*FMusic))
        NoteOnAndOff(*FMusic->Tracks->Items(0), pitch, octave, velocity);
}

void TfrmMain::Vibrate(int32_t milliseconds)
{
    if (App)
        App->Vibrate(milliseconds);
}

void TfrmMain::Explode(int32_t x, int32_t y, int32_t sizeDivisor, int32_t pulse)
{
    const int32_t W = Width();
    for (int32_t i = 0; i < ExplosionFrames; ++i) {
        // The size grows with each frame and each frame is centred on x, y; with W = 343 and a
        // divisor of 32 the sizes run 0, 10, 21, 32, 42, 53.
        const int32_t s = W * i / sizeDivisor;
        DrawImageStretched(imgFire, Canvas(), x - s / 2, y - s / 2, s, s, ExplosionAlpha);
        Vibrate(pulse);
    }
}

void TfrmMain::TestHits(const TStepValues& step)
{
    const int32_t W = Width();
    const int32_t shipCY = FShipY + step.ShipH / 2;

    if (FLives > 0) {
        const int32_t f1 = imgEnemy1.Picture().Height() / Enemy1Frames;
        // Hits depend on how close the ship's horizontal offset is to a value taken from the
        // enemy's scale; while firing this test always passes.
        const bool deep = std::abs(FEnemy1Scale / 5 - FShipDX) < W / 3 || step.Firing;
        const bool level = std::abs(FEnemy1Y + f1 * FEnemy1Scale / 400 - shipCY) < step.ShipH / 3;
        // Without firing, the enemy must have passed the middle of the window; while firing, any
        // enemy at X >= 0 can be hit.
        const bool near = FEnemy1X > W / 2 || (step.Firing && FEnemy1X >= 0);
        if (deep && level && near) {
            SendEffectNote(6, 512);
            FSpeed = MaxValue(FSpeed - HitSlowdown, 0);
            Explode(FEnemy1X, FEnemy1Y, 32, 8);
            Respawn(FEnemy1X, FEnemy1Y, FEnemy1Scale, Enemy1ScaleRange, Enemy1ScaleBase);
            // A hit while firing gains a life; a hit without firing costs one.
            FLives += step.Firing ? 1 : -1;
        }
    }

    // Lives are checked again because the first hit may have used up the last one.
    if (FLives > 0) {
        const int32_t h2 = imgEnemy2.Picture().Height();
        const bool level = std::abs(FEnemy2Y + h2 * FEnemy2Scale / 600 - shipCY) < step.ShipH / 3;
        const bool near = FEnemy2X > W / 2 + W / 8 || (step.Firing && FEnemy2X >= 0);
        if (level && near) {
            SendEffectNote(6, 384);
            FSpeed = MaxValue(FSpeed - HitSlowdown, 0);
            Explode(FEnemy2X, FEnemy2Y, 24, 4);
            Respawn(FEnemy2X, FEnemy2Y, FEnemy2Scale, Enemy2ScaleRange, Enemy2ScaleBase);
            // The second enemy costs a life only when not firing, and never gives one back.
            if (!step.Firing)
                --FLives;
        }
    }
}

void TfrmMain::RenewEngineSound(int32_t shipCY)
{
    const std::lock_guard lock(EngineLock);
    if (!HasTracks(*FMusic))
        return;
    TTrack& track = *FMusic->Tracks->Items(EngineTrack);
    // The old note is stopped before the parameters change, so the new note starts with the new
    // detune, pan and volume.
    track.DoEvent(ekNoteOff, 0, -1, 0, -1, -1);
    // A speed of 5 gives a detune of 500.
    track.Synth.Params.Detune = FSpeed * 100;
    // Pan is positive while the ship is above the window's middle and negative below it.
    track.Synth.Params.Pan = Height() / 2 - shipCY;
    track.Synth.Params.Volume = Width() / 2 + FShipDX + 32;
    track.DoEvent(ekNoteOn, 0, 0, 3, 512, -1);
}
