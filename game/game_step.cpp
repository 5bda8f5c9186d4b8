/*
 * Runs one game step of the main window on each timer tick. The music plays only while the window
 * is active. The microphone level decides firing, and the craft eases toward the touch point.
 * Background, star sprite, laser, enemies, craft and frame lines are then painted into imgMain,
 * which is copied to the window before hits are tested. Per-step sizes go through step_, which is
 * reset each tick and filled by MoveCraft before the drawing methods read it. The order of Random
 * calls, including those made inside drawing, fixes how the game unfolds.
 */
#include "game/main_window.h"

#include "app/draw_image.h"
#include "app/random.h"
#include "app/value_helpers.h"
#include "music/kernel_settings.h"
#include "music/music_event.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Hysteresis for the fire threshold. It rises by 3000 when the level tops it by more than 500, and
// falls by 100 when the level is more than 500 below it.
constexpr int32_t FireRiseMargin = 500;
constexpr int32_t FireRiseStep = 3000;
constexpr int32_t FireFallMargin = 500;
constexpr int32_t FireFallStep = 100;
constexpr int32_t LevelFrame = 0;
constexpr TColor GreyLines = 0x808080;
constexpr TColor LaserYellow = 0x00FFFF;
constexpr TColor LaserRed = 0x0000FF;
constexpr int32_t MaxBlue = 220;
constexpr int32_t MaxGreen = 180;
constexpr int32_t MaxRed = 200;

// The input buffer is the device's: each sample is read whole, old or new.
int32_t ReadSample(int16_t& sample)
{
    // A relaxed load is enough here, because only the value itself is used.
    return std::atomic_ref<int16_t>(sample).load(std::memory_order_relaxed);
}

// One easing step of Value toward Target by S; the quotients differ while the
// two do, so Value reaches Target exactly.
void EaseToward(int32_t target, int32_t& value, int32_t s)
{
    // Callers recompute s from the remaining gap each step, with a floor of 1, so the steps shrink
    // as the gap closes. Going from 0 to a target of 100 with s = gap / 6, the value moves by 16,
    // then 14, then 11.
    if (target / s > value / s)
        value += s;
    if (target / s < value / s)
        value -= s;
}

// Random(Added) - Random(Subtracted), drawn in that order: the two calls of
// one expression would be unsequenced, and another order is another game.
int32_t DrawAddedThenSubtracted(int32_t added, int32_t subtracted)
{
    const int32_t plus = Random(added);
    const int32_t minus = Random(subtracted);
    return plus - minus;
}

// Switches the timer on when the step ends, however it ends.
class TimerOnAtEnd {
public:
    explicit TimerOnAtEnd(TIdleTimer& timer) : timer_(timer) {}
    // Re-enables the timer on every return path and on exceptions alike.
    ~TimerOnAtEnd() { timer_.SetEnabled(true); }
    TimerOnAtEnd(const TimerOnAtEnd&) = delete;
    TimerOnAtEnd& operator=(const TimerOnAtEnd&) = delete;

private:
    TIdleTimer& timer_;
};

} // namespace

void TfrmMain::TimerTimer(TObject*)
{
    if (!FMusic)
        return;
    // While the window is inactive, the step only pauses the music. The timer is not yet disabled
    // at this point, so it keeps ticking.
    if (!Active()) {
        if (FMusic->State == tsPlaying)
            FMusic->Pause();
        return;
    }
    if (FMusic->State != tsPlaying)
        FMusic->Play();
    // With the timer off, no tick can start a new step while this one runs.
    Timer.SetEnabled(false);
    const TimerOnAtEnd timerOn(Timer);
    ++FTicks;

    // Reset each tick, so no value from the previous step is carried over.
    step_ = TStepValues();
    TStepValues& step = step_;
    ReadFireInput(step);
    MoveCraft(step);
    DriftBackground();
    DriveSpeed();
    MoveBackgroundSprite();
    DrawLaser(step);
    MoveEnemy2();
    MoveEnemy1();
    DrawEnemy1AndCraft(step);
    DrawFrameFurniture();
    DrawImageAt(imgMain, Canvas(), 0, 0, 255);

    TestHits(step);
    // Restarts the music if it stopped during the step.
    if (!FMusic->IsActive())
        FMusic->Play();
    // Every third tick, the engine sound follows the craft's vertical centre.
    if (FTicks % 3 == 0)
        RenewEngineSound(FShipY + step.ShipH / 2);
}

void TfrmMain::ReadFireInput(TStepValues& step)
{
    TStereoFrame& frame = FMusic->InBuffers[0][LevelFrame];
    // The level is |left| + |right| of frame 0 of the first input buffer.
    step.Level = std::abs(ReadSample(frame.Left)) + std::abs(ReadSample(frame.Right));
    // For example, with the threshold at 2000, a level of 3000 fires and raises the threshold to
    // 5000 (capped at MaxThreshold). A later level of 1000 lowers it to 4900, never going below
    // StartThreshold.
    step.Firing = step.Level > FThreshold;
    if (step.Firing) {
        if (step.Level > FThreshold + FireRiseMargin)
            FThreshold = MinValue(MaxThreshold, FThreshold + FireRiseStep);
        if (FLives > 0) {
            // The shot's sound and vibration happen only while lives remain.
            SendEffectNote(5, 256);
            Vibrate(0);
        }
    } else if (step.Level < FThreshold - FireFallMargin) {
        FThreshold = MaxValue(StartThreshold, FThreshold - FireFallStep);
    }
}

void TfrmMain::MoveCraft(TStepValues& step)
{
    const int32_t W = Width();
    const int32_t H = Height();
    step.CarW = imgCar.Picture().Width();
    // The car picture stacks CarFrames frames vertically.
    step.FrameH = imgCar.Picture().Height() / CarFrames;

    // The touch is clamped to [0, W] and measured from the centre: with W 480, a touch at 600
    // gives 240.
    FTargetDX = MaxValue(MinValue(FTouchX, W), 0) - W / 2;
    EaseToward(FTargetDX, FShipDX, MaxValue(std::abs(FTargetDX - FShipDX) / 6, 1));

    // |sin| / 1.5 is at most 0.67, so the scale moves by at most one per tick.
    FShipScale += int32_t(std::nearbyint(std::sin(double(FTicks)) / 1.5));
    // The scale is a percentage: a DX of 240 adds 30, drawing the craft at 130 %.
    const int32_t scale = FShipScale + FShipDX / 8;
    step.ShipW = step.CarW * scale / 100;
    step.ShipH = step.FrameH * scale / 100;

    // The craft's centre is kept within the middle three fifths of the height.
    FTargetY = MaxValue(MinValue(FTouchY, H - H / 5), H / 5) - step.ShipH / 2;
    const int32_t t = MaxValue(std::abs(FTargetY - FShipY) / 4, 1);
    // The frame index runs from 0 to 16 and uses the gap before easing: a gap of −40 gives −5 + 8
    // = 3.
    step.Frame = ClampValue((FTargetY - FShipY) / 8, -8, 8) + 8;
    EaseToward(FTargetY, FShipY, t);
}

void TfrmMain::DriftBackground()
{
    TCanvas& canvas = imgMain.Canvas();
    const TColor c = canvas.Brush.Color;
    // Each channel wanders randomly, clamped to its maximum. The draws run blue, green, red, and
    // that order matters for the sequence of Random calls.
    const int32_t blue = ClampValue(Blue(c) + DrawAddedThenSubtracted(5, 5), 0, MaxBlue);
    const int32_t green = ClampValue(Green(c) + DrawAddedThenSubtracted(2, 2), 0, MaxGreen);
    const int32_t red = ClampValue(Red(c) + DrawAddedThenSubtracted(3, 3), 0, MaxRed);
    canvas.Brush.Color = RGBToColor(uint8_t(red), uint8_t(green), uint8_t(blue));
    canvas.FillRect(0, 0, Width(), Height());
}

void TfrmMain::DriveSpeed()
{
    // Speed grows only on even ticks and only up to FTouchState. Above it, speed drops by one each
    // tick.
    if (FTicks % 2 == 0 && FSpeed <= FTouchState)
        FSpeed = MaxValue(FSpeed + DrawAddedThenSubtracted(3, 2), 0);
    if (FSpeed > FTouchState)
        --FSpeed;
}

void TfrmMain::MoveBackgroundSprite()
{
    const int32_t gw = imgG.Picture().Width();
    const int32_t gh = imgG.Picture().Height();
    // Larger stars move faster: speed × (1 + size / 50).
    FStarX += FSpeed * FStarSize / 50 + FSpeed;
    DrawImagePart(imgG, 0, 0, gw, gh, imgMain.Canvas(), FStarX, FStarY, gw * FStarSize / 100, gh * FStarSize / 100,
                  uint8_t(FStarSize));
    // Once past the right edge, the star restarts at −Width with a new row and size. The size also
    // serves as its alpha.
    if (FStarX > Width()) {
        FStarX = -Width();
        FStarY = Random(Height());
        FStarSize = Random(255);
    }
}

void TfrmMain::DrawLaser(const TStepValues& step)
{
    if (FLives <= 0 || !step.Firing)
        return;
    const int32_t W = Width();
    TCanvas& canvas = imgMain.Canvas();
    // This draw happens only on steps where the laser is drawn, so firing shifts all the Random
    // draws that follow.
    const bool yellow = Random(2) == 1;
    canvas.Pen.Color = yellow ? LaserYellow : LaserRed;
    const int32_t y = FShipY + step.ShipH / 2 - 3;
    canvas.Line(0, y, W - step.ShipW + FShipDX / 5 - W / 50, y);
}

namespace {

// The enemies' speed follows the craft's speed and the pen by one a step.
void FollowSpeed(int32_t drive, int32_t& speed)
{
    if (drive > speed)
        ++speed;
    if (drive < speed)
        --speed;
}

} // namespace

void TfrmMain::MoveEnemy2()
{
    const int32_t W = Width();
    // The target speed adds the touch state to the craft's speed.
    FollowSpeed(FSpeed + FTouchState, FEnemy2Speed);
    if (FEnemy2X > W)
        Respawn(FEnemy2X, FEnemy2Y, FEnemy2Scale, Enemy2ScaleRange, Enemy2ScaleBase);
    else
        FEnemy2X += FEnemy2Speed * FEnemy2Scale / 300 + 1;
    const int32_t w2 = imgEnemy2.Picture().Width();
    const int32_t h2 = imgEnemy2.Picture().Height();
    DrawImagePart(imgEnemy2, 0, 0, w2, h2, imgMain.Canvas(), FEnemy2X, FEnemy2Y, w2 * FEnemy2Scale / 300,
                  h2 * FEnemy2Scale / 300, 255);
}

void TfrmMain::Respawn(int32_t& x, int32_t& y, int32_t& scale, int32_t scaleRange, int32_t scaleBase)
{
    const int32_t H = Height();
    x = -Width();
    // Respawned enemies stay within the middle half of the height.
    y = ClampValue(Random(H), H / 4, H - H / 4);
    scale = Random(scaleRange) + scaleBase;
}

void TfrmMain::MoveEnemy1()
{
    const int32_t W = Width();
    FollowSpeed(FSpeed + FTouchState, FEnemy1Speed);
    if (FEnemy1X > W)
        Respawn(FEnemy1X, FEnemy1Y, FEnemy1Scale, Enemy1ScaleRange, Enemy1ScaleBase);
    else {
        // The creep is drawn only on steps with no respawn.
        const int32_t creep = Random(4);
        FEnemy1X += FEnemy1Speed * FEnemy1Scale / 300 + creep;
    }
}

void TfrmMain::DrawEnemy1AndCraft(const TStepValues& step)
{
    TCanvas& canvas = imgMain.Canvas();
    const auto drawEnemy1 = [&] {
        const int32_t w1 = imgEnemy1.Picture().Width();
        const int32_t f1 = imgEnemy1.Picture().Height() / Enemy1Frames;
        // A random frame is chosen each step, which animates the enemy.
        const int32_t frame = Random(Enemy1Frames);
        DrawImagePart(imgEnemy1, 0, frame * f1, w1, f1, canvas, FEnemy1X, FEnemy1Y, w1 * FEnemy1Scale / 200,
                      f1 * FEnemy1Scale / 200, uint8_t(FEnemy1Scale));
    };
    const auto drawCraft = [&] {
        if (FLives <= 0)
            return;
        const int32_t W = Width();
        DrawImagePart(imgCar, 0, step.Frame * step.FrameH, step.CarW, step.FrameH, canvas,
                      W - step.ShipW + FShipDX / 15 - W / 50, FShipY, step.ShipW, step.ShipH, 255);
    };
    // Whichever is drawn second ends up on top. The enemy is drawn below the craft when its scale
    // / 4 is less than FShipDX.
    if (FEnemy1Scale / 4 < FShipDX) {
        drawEnemy1();
        drawCraft();
    } else {
        drawCraft();
        drawEnemy1();
    }
}

void TfrmMain::DrawFrameFurniture()
{
    const int32_t W = Width();
    const int32_t H = Height();
    TCanvas& canvas = imgMain.Canvas();
    canvas.Pen.Color = GreyLines;
    // Grey lines one tenth of the height from the top and from the bottom.
    canvas.Line(0, H / 10, W - 1, H / 10);
    canvas.Line(0, H - H / 10, W - 1, H - H / 10);
    // H is the outer height, part of which the menu bar takes: at H - W div 24
    // the turned text would fall mostly below the client area, so there it is
    // kept as far above the client area's bottom edge instead.
    canvas.TextOut(W / 24, MinValue(H, ClientHeight()) - W / 24, std::to_string(FLives));
    if (FLives < 1)
        DrawImageStretched(imgGameOver, canvas, W / 4, H / 4, W - W / 2, H - H / 2, 180);
}
