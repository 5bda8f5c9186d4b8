#pragma once
#include "music/music.h"
#include "platform/lcl/actions.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/idle_timer.h"
#include "platform/lcl/image.h"
#include "platform/lcl/menus.h"

#include <cstdint>
#include <memory>

inline constexpr uint32_t StepInterval = 35; // ms from the end of one step to the next
inline constexpr int32_t StartLives = 10;
inline constexpr int32_t StartThreshold = 3000;
inline constexpr int32_t MaxThreshold = 64000;
inline constexpr int32_t CarFrames = 19;
inline constexpr int32_t Enemy1Frames = 5;
inline constexpr int32_t Enemy1ScaleBase = 180;
inline constexpr int32_t Enemy1ScaleRange = 75;
inline constexpr int32_t Enemy2ScaleBase = 80;
inline constexpr int32_t Enemy2ScaleRange = 175;

// What one game step works out and keeps for its own duration.
struct TStepValues {
    int32_t Level = 0;
    bool Firing = false;
    int32_t CarW = 0;
    int32_t FrameH = 0;
    int32_t ShipW = 0;
    int32_t ShipH = 0;
    int32_t Frame = 0;
};

// The game window: the pictures, the menu, the step timer, the game's state
// and the handlers of its events. W and H are its outer Width and Height.
class TfrmMain : public TForm {
public:
    TfrmMain();
    ~TfrmMain() override;

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void FormMouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y);
    void FormMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void actRestartExecute(TObject* Sender);
    void actAboutExecute(TObject* Sender);
    void actCloseExecute(TObject* Sender);
    // One game step.
    void TimerTimer(TObject* Sender);

    TImage imgMain; // the back buffer
    TImage imgCar;
    TImage imgG;
    TImage imgEnemy1;
    TImage imgEnemy2;
    TImage imgFire;
    TImage imgGameOver;
    TIdleTimer Timer;
    TActionList ActionList1;
    TAction actRestart;
    TAction actAbout;
    TAction actClose;
    TMainMenu MainMenu1;
    TMenuItem MenuItem1;
    TMenuItem MenuItem6;
    TMenuItem MenuItem5;
    TMenuItem MenuItem2;
    TMenuItem MenuItem3;
    TMenuItem MenuItem4;

    int32_t FTouchX = 0;
    int32_t FTouchY = 0;
    int32_t FTargetDX = 0;
    int32_t FTargetY = 0;
    int32_t FShipY = 0;
    int32_t FShipDX = 0;
    int32_t FSpeed = 0;
    int32_t FStarX = 0;
    int32_t FStarY = 0;
    int32_t FStarSize = 0;
    int32_t FEnemy1X = 0;
    int32_t FEnemy1Y = 0;
    int32_t FEnemy1Scale = 0;
    int32_t FEnemy1Speed = 0;
    int32_t FEnemy2X = 0;
    int32_t FEnemy2Y = 0;
    int32_t FEnemy2Scale = 0;
    int32_t FEnemy2Speed = 0;
    int32_t FTouchState = 0;
    int32_t FShipScale = 0;
    int32_t FTicks = 0;
    int32_t FLives = 0;
    int32_t FThreshold = 0;
    std::unique_ptr<TMusic> FMusic;

    // What the last active step worked out.
    const TStepValues& LastStep() const { return step_; }

private:
    void LoadFormData();
    void PlaceBackBuffer();
    // Steps 2 to 6 of the reset.
    void ResetState();

    // The step, in its order.
    void ReadFireInput(TStepValues& step);
    void MoveCraft(TStepValues& step);
    void DriftBackground();
    void DriveSpeed();
    void MoveBackgroundSprite();
    void DrawLaser(const TStepValues& step);
    void MoveEnemy2();
    void MoveEnemy1();
    void DrawEnemy1AndCraft(const TStepValues& step);
    void DrawFrameFurniture();
    void TestHits(const TStepValues& step);
    void RenewEngineSound(int32_t shipCY);

    // A note on and its note-off at once on track 0, in one hold of the
    // engine lock; nothing when the song has no track.
    void SendEffectNote(int32_t octave, int32_t velocity);
    // Six growing explosions around X, Y on the window, each followed by a
    // vibration pulse of Pulse milliseconds.
    void Explode(int32_t x, int32_t y, int32_t sizeDivisor, int32_t pulse);
    void Vibrate(int32_t milliseconds);
    // Sends an enemy back to the left at a random height with a scale of
    // ScaleBase + Random(ScaleRange).
    void Respawn(int32_t& x, int32_t& y, int32_t& scale, int32_t scaleRange, int32_t scaleBase);

    TStepValues step_;
};

extern TfrmMain* frmMain;
