/*
 * Exercises the game step's hit tests, explosions, game over and engine sound through the
 * GameWindow fixture. GameHits settles the craft, writes an enemy's position and scale fields
 * relative to the craft's middle, runs one step with a microphone level that fires or not, and
 * reads the lives and whether the enemy was reset to -W. WindowFrames filters the window's paint
 * events to record what each shown frame holds and the tick count then, and WithApp creates the
 * global App whose vibration pulses pace the explosion stages. EngineSound and GameNotes check
 * which tracks of the song receive the engine sound's parameters and the effect notes.
 */
#include "app/app.h"
#include "tests/game/game_window_fixture.h"

#include <QEvent>
#include <QObject>

#include <mutex>
#include <optional>
#include <vector>

namespace {

class GameHits : public GameWindow {
protected:
    // A running game with the craft settled, the pen at TouchX (or lifted)
    // and both enemies and the sprite far to the left.
    void Settle(int32_t touchX = -1)
    {
        ShowActive();
        if (touchX >= 0)
            form->FormMouseDown(form, mbLeft, ssLeft, touchX, H / 2);
        Step(60);
        AwayToTheLeft();
        // Five lives keep the game running through a hit; a threshold of 3000 lets StepFiring's
        // levels decide firing (40000 fires, 0 does not).
        form->FLives = 5;
        form->FThreshold = 3000;
    }

    int32_t ShipCY() const { return form->FShipY + form->LastStep().ShipH / 2; }

    // Settles the craft for the case, places the enemy with Place(X, Below),
    // and runs one step in which the craft keeps its size and place.
    template <class Case, class PlaceEnemy>
    void StepCase(const Case& c, PlaceEnemy place)
    {
        Settle(c.touchX);
        HoldTheCraftsSize();
        const int32_t shipCY = ShipCY();
        const int32_t shipH = form->LastStep().ShipH;
        place(c.x, c.windows * (shipH / 3) + c.pixels);
        StepFiring(c.firing);
        ASSERT_EQ(ShipCY(), shipCY);
        ASSERT_EQ(form->LastStep().ShipH, shipH);
    }

    // Enemy 1 at X with its middle Below pixels below the craft's middle
    // (an enemy-1 frame is 40 high, enemy 2 is 64 high).
    void PlaceEnemy1(int32_t x, int32_t below = 0)
    {
        form->FEnemy1X = x;
        form->FEnemy1Scale = 200;
        // The subtracted 40 * 200 / 400 = 20 is half of enemy 1's drawn height at scale 200, so
        // the field is its top.
        form->FEnemy1Y = ShipCY() + below - 40 * 200 / 400;
    }

    void PlaceEnemy2(int32_t x, int32_t below = 0)
    {
        form->FEnemy2X = x;
        form->FEnemy2Scale = 150;
        // Likewise 64 * 150 / 600 = 16 is half of enemy 2's drawn height at scale 150.
        form->FEnemy2Y = ShipCY() + below - 64 * 150 / 600;
    }

    void StepFiring(bool firing)
    {
        SetLevel(firing ? 20000 : 0, firing ? 20000 : 0);
        Step();
    }

    // Back-buffer pixels that the window shows differently.
    int WindowPixelsOffTheFrame()
    {
        // Samples every third pixel in each direction, comparing the window's canvas with the back
        // buffer imgMain.
        int count = 0;
        for (int32_t y = 0; y < form->ClientHeight(); y += 3)
            for (int32_t x = 0; x < W; x += 3)
                count += PixelAt(form->Canvas(), x, y) != PixelAt(form->imgMain.Canvas(), x, y);
        return count;
    }
};

struct HitCase {
    const char* name;
    bool firing;
    int32_t touchX; // -1: pen lifted, the craft at depth 0
    int32_t x;
    // The enemy's middle this far below the craft's: Windows * (ShipH div 3) + Pixels.
    int32_t windows;
    int32_t pixels;
    bool hit;
    int32_t lives; // from 5
};

// Well above or below the craft.
constexpr int32_t Far = 100;

// Enemy 1 hits when its X is right of W div 2 (or at least 0 while firing), its depth lies within
// W div 3 of the craft's and its middle within ShipH div 3; firing adds a life (5 to 6) instead of
// taking one. The depth cases: pen at W / 2 + 40 + 113 gives a craft depth of 153, 113 from the
// enemy's 40, still inside; 114 is outside.
TEST_F(GameHits, Enemy1HitsRightOfTheMiddleAtTheCraftsDepthOrAnywhereWhileFiring)
{
    // An enemy-1 scale of 200 puts its depth at 40; the craft's depth is the
    // pen's X - W div 2, and the depth window is W div 3 = 114.
    const HitCase cases[] = {
        {"right of the middle, level, at depth", false, -1, W / 2 + 10, 0, 0, true, 4},
        {"up to the middle", false, -1, W / 2 - 4, 0, 0, false, 5},
        {"not at the craft's depth", false, 0, W / 2 + 10, 0, 0, false, 5},
        {"just inside the depth window, right", false, W / 2 + 40 + 113, W / 2 + 10, 0, 0, true, 4},
        {"just outside the depth window, right", false, W / 2 + 40 + 114, W / 2 + 10, 0, 0, false, 5},
        {"just inside the depth window, left", false, W / 2 + 40 - 113, W / 2 + 10, 0, 0, true, 4},
        {"just outside the depth window, left", false, W / 2 + 40 - 114, W / 2 + 10, 0, 0, false, 5},
        {"not level", false, -1, W / 2 + 10, 0, Far, false, 5},
        {"just inside the height window, above", false, -1, W / 2 + 10, -1, 1, true, 4},
        {"just outside the height window, above", false, -1, W / 2 + 10, -1, 0, false, 5},
        {"just inside the height window, below", false, -1, W / 2 + 10, 1, -1, true, 4},
        {"just outside the height window, below", false, -1, W / 2 + 10, 1, 0, false, 5},
        {"firing, left half", true, -1, 10, 0, 0, true, 6},
        {"firing, any depth", true, 0, 10, 0, 0, true, 6},
        {"firing, not level", true, -1, 10, 0, Far, false, 5},
        {"firing, just outside the height window", true, -1, 10, 1, 0, false, 5},
        {"firing, left of 0", true, -1, -10, 0, 0, false, 5},
        {"firing, at 0", true, -1, 0, 0, 0, true, 6},
        {"firing, just left of 0", true, -1, -1, 0, 0, false, 5},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every draw of the case's step 0: enemy 1 creeps by none and stands at X in the test.
        std::optional<ScriptedDraws> noCreep;
        // Placement runs after Settle, so the scripted zero draws cover only the case's step;
        // speed 3 checks that the slowdown by 5 stops at 0.
        StepCase(c, [&](int32_t x, int32_t below) {
            PlaceEnemy1(x, below);
            form->FSpeed = 3;
            noCreep.emplace(std::vector<uint32_t>{0});
        });
        EXPECT_EQ(form->FEnemy1X == -W, c.hit);
        EXPECT_EQ(form->FLives, c.lives);
        if (c.hit) {
            EXPECT_EQ(form->FSpeed, 0) << "slowed by 5, not below 0";
            EXPECT_GE(form->FEnemy1Scale, 180);
            EXPECT_LE(form->FEnemy1Scale, 254);
            EXPECT_GE(form->FEnemy1Y, H / 4);
            EXPECT_LE(form->FEnemy1Y, H - H / 4);
            EXPECT_EQ(form->FEnemy1Speed, 1) << "the speed is kept";
        }
        // Lifting the pen before the next Settle lets the cases with touchX -1 start at depth 0.
        form->FormMouseUp(form, mbLeft, 0, 0, 0);
    }
}

// Enemy 2 moves 1 right before its test, so X = edge - 1 reaches edge - 1 + 1 = edge... no, edge -
// 1 becomes edge and misses while edge becomes edge + 1 and hits; likewise -1 becomes 0 and hits
// while firing, -2 becomes -1 and misses. A firing hit leaves the lives at 5.
TEST_F(GameHits, Enemy2HitsFurtherRightWithoutADepthTestAndCostsNothingWhileFiring)
{
    const int32_t edge = W / 2 + W / 8;
    const HitCase cases[] = {
        {"beyond the edge", false, -1, edge, 0, 0, true, 4},
        {"at the edge", false, -1, edge - 1, 0, 0, false, 5},
        {"any depth", false, 0, edge + 5, 0, 0, true, 4},
        {"not level", false, -1, W - 10, 0, Far, false, 5},
        {"just inside the height window, above", false, -1, W - 10, -1, 1, true, 4},
        {"just outside the height window, above", false, -1, W - 10, -1, 0, false, 5},
        {"just inside the height window, below", false, -1, W - 10, 1, -1, true, 4},
        {"just outside the height window, below", false, -1, W - 10, 1, 0, false, 5},
        {"firing from 0", true, -1, -1, 0, 0, true, 5},
        {"firing, just outside the height window", true, -1, 10, -1, 0, false, 5},
        {"firing, left of 0", true, -1, -2, 0, 0, false, 5},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepCase(c, [&](int32_t x, int32_t below) { PlaceEnemy2(x, below); });
        EXPECT_EQ(form->FEnemy2X == -W, c.hit) << "moved 1 to " << form->FEnemy2X;
        EXPECT_EQ(form->FLives, c.lives);
        if (c.hit) {
            EXPECT_GE(form->FEnemy2Scale, 80);
            EXPECT_LE(form->FEnemy2Scale, 254);
        }
        form->FormMouseUp(form, mbLeft, 0, 0, 0);
    }
}

// Two hits in one step take two lives; the explosions go to the window's canvas and not to the
// back buffer, so the next step's copy hides them.
TEST_F(GameHits, BothEnemiesExplodeInOneStepOnTheWindowOnly)
{
    Settle();
    Step();
    EXPECT_EQ(WindowPixelsOffTheFrame(), 0) << "without a hit the window shows the frame";

    AwayToTheLeft();
    PlaceEnemy1(W / 2 + 20);
    PlaceEnemy2(W - 60);
    StepFiring(false);
    EXPECT_EQ(form->FEnemy1X, -W);
    EXPECT_EQ(form->FEnemy2X, -W);
    EXPECT_EQ(form->FLives, 3);
    EXPECT_GT(WindowPixelsOffTheFrame(), 50) << "the explosions are on the window";

    Step();
    EXPECT_EQ(WindowPixelsOffTheFrame(), 0) << "the next copy covers them";
}

// The frames that reach a game window: at each of its paints, what its
// client area shows and the tick count then.
class WindowFrames : public QObject {
public:
    struct Frame {
        uint32_t ticks;
        std::vector<uint32_t> pixels;
    };

    // The canvas handle and client size are taken once; the recorded pixels use them on every
    // paint.
    WindowFrames(QWidget* window, TfrmMain& form)
        : window_(window), canvas_(form.Canvas().Handle()), width_(form.ClientWidth()), height_(form.ClientHeight())
    {
        window_->installEventFilter(this);
    }
    ~WindowFrames() override { window_->removeEventFilter(this); }
    WindowFrames(const WindowFrames&) = delete;
    WindowFrames& operator=(const WindowFrames&) = delete;

    std::vector<Frame> frames;

protected:
    // Reading on the paint event, before the window handles it, records the bitmap as the paint
    // will show it; returning false lets the paint go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Paint) {
            const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas_, OBJ_BITMAP));
            const auto pixels = ReadBitmapPixels(bitmap, 0, 0, width_, height_);
            frames.push_back({GetTickCount(), std::vector<uint32_t>(pixels.get(), pixels.get() + width_ * height_)});
        }
        return false;
    }

private:
    QWidget* window_;
    HDC canvas_;
    int32_t width_;
    int32_t height_;
};

// App, whose vibration pulses are where the step waits.
struct WithApp {
    // The step's waits run through App's vibration pulses, so explosion stages are paced only
    // while App exists.
    WithApp() { App = new TApp(u"zandrovel", 0, 0, false); }
    ~WithApp()
    {
        // Clearing App and Application.OnActivate leaves later tests without the deleted App.
        delete App;
        App = nullptr;
        Application.OnActivate = nullptr;
    }
    WithApp(const WithApp&) = delete;
    WithApp& operator=(const WithApp&) = delete;
};

TEST_F(GameHits, EachStageOfAnExplosionReachesTheWindowForItsPulse)
{
    const WithApp app;
    Settle();
    Step();
    WindowFrames window(Window(), *form);
    // Flushes paints already queued so they are not counted below.
    Application.ProcessMessages();

    window.frames.clear();
    Step();
    // Without a hit the step paints nothing itself; the single frame arrives with the next message
    // round.
    EXPECT_TRUE(window.frames.empty()) << "nothing shows during a step without a hit";
    Application.ProcessMessages();
    EXPECT_EQ(window.frames.size(), 1u) << "the frame shows whole, once";

    window.frames.clear();
    PlaceEnemy1(W / 2 + 20);
    const uint32_t start = GetTickCount();
    StepFiring(false);
    ASSERT_EQ(form->FEnemy1X, -W) << "a hit";
    const size_t duringTheStep = window.frames.size();
    Application.ProcessMessages();
    // All six stages are painted inside the step, each at start + 8 * i ticks and each unlike
    // every earlier one; none arrive after it.
    ASSERT_EQ(window.frames.size(), 6u) << "one frame a stage, nothing after";
    EXPECT_EQ(duringTheStep, 6u);
    for (size_t i = 0; i < window.frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.frames[i].ticks, start + 8 * i) << "shown as its 8 ms pulse begins";
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(window.frames[i].pixels, window.frames[j].pixels) << "stage " << j;
    }
    const int32_t width = form->ClientWidth();
    const int32_t height = form->ClientHeight();
    const auto backBuffer = ReadBitmapPixels(
        static_cast<HBITMAP>(GetCurrentObject(form->imgMain.Canvas().Handle(), OBJ_BITMAP)), 0, 0, width, height);
    EXPECT_EQ(window.frames[0].pixels, std::vector<uint32_t>(backBuffer.get(), backBuffer.get() + width * height))
        << "the first stage (of size 0) is the frame as copied";
}

// With one life, enemy 1's hit brings lives to 0 and enemy 2 is not tested; the game-over picture
// appears in the middle of the back buffer only on the following step.
TEST_F(GameHits, TheLastLifeEndsTheTestsAndTheGameOverPictureFollowsNextStep)
{
    Settle();
    form->FLives = 1;
    PlaceEnemy1(W / 2 + 20);
    PlaceEnemy2(W - 60);
    StepFiring(false);
    EXPECT_EQ(form->FLives, 0) << "never below 0";
    EXPECT_NE(form->FEnemy2X, -W) << "enemy 2 is not tested after the last life";

    const auto gameOverPixels = [&] {
        TCanvas& canvas = form->imgMain.Canvas();
        int count = 0;
        for (int32_t y = H / 4; y < H - H / 4; y += 2)
            for (int32_t x = W / 4; x < W / 2; x += 2)
                count += PixelAt(canvas, x, y) != AsPixel(canvas.Brush.Color);
        return count;
    };
    EXPECT_EQ(gameOverPixels(), 0);
    AwayToTheLeft();
    Step();
    EXPECT_GT(gameOverPixels(), 100);

    // Enemy 1 is placed where it would hit, to show that hit tests stop once the game is over.
    form->FEnemy1X = W / 2 + 20;
    form->FEnemy1Scale = 200;
    Step();
    EXPECT_EQ(form->FLives, 0);
    EXPECT_NE(form->FEnemy1X, -W) << "no hit tests while the game is over";
}

class EngineSound : public GameHits {
protected:
    const TSynthParams& ParamsOf(int32_t track) { return form->FMusic->Tracks->Items(track)->Synth.Params; }
};

TEST_F(EngineSound, IsRenewedOnTrack1FromTheThirdStep)
{
    {
        // The song's tracks change only under EngineLock.
        const std::lock_guard lock(EngineLock);
        form->FMusic->Tracks->AddItem(1);
    }
    ShowActive();
    // Pen at the right edge and a quarter down; the first two steps leave track 1 at its default
    // volume 128 and the third sets volume, pan and detune from the craft.
    form->FormMouseDown(form, mbLeft, ssLeft, W, H / 4);
    Step(2);
    EXPECT_EQ(ParamsOf(1).Volume, 128);
    Step();
    EXPECT_EQ(form->FTicks, 3);
    EXPECT_EQ(ParamsOf(1).Volume, W / 2 + form->FShipDX + 32);
    EXPECT_EQ(ParamsOf(1).Pan, H / 2 - ShipCY());
    EXPECT_EQ(ParamsOf(1).Detune, form->FSpeed * 100);
    EXPECT_EQ(ParamsOf(0).Volume, 128) << "track 0 keeps its own";

    Step(60);
    ASSERT_EQ(form->FShipDX, W - W / 2);
    // Steps to the next multiple of 3; with FShipDX = W - W / 2 the volume is W / 2 + (W - W / 2)
    // + 32 = W + 32.
    Step(3 - form->FTicks % 3);
    EXPECT_EQ(ParamsOf(1).Volume, W + 32) << "not limited to 128";
    EXPECT_GT(ParamsOf(1).Pan, 0) << "the craft is above the middle";
}

// A song with one track takes the engine parameters on track 0.
TEST_F(EngineSound, AOneTrackSongSharesTrack0)
{
    ASSERT_EQ(form->FMusic->Tracks->CountOf(-1), 1);
    ShowActive();
    Step(3);
    EXPECT_EQ(ParamsOf(0).Volume, W / 2 + form->FShipDX + 32);
}

// Settle's 60 steps, the firing step and 5 more give 66 ticks, with the timer still enabled
// although no track exists.
TEST_F(EngineSound, ASongWithoutTracksDoesNotStopTheGame)
{
    {
        const std::lock_guard lock(EngineLock);
        form->FMusic->Tracks->Clear();
    }
    Settle();
    PlaceEnemy1(W / 2 + 20);
    PlaceEnemy2(W - 60);
    StepFiring(true);
    Step(5);
    EXPECT_EQ(form->FTicks, 66);
    EXPECT_EQ(form->FMusic->Tracks->CountOf(-1), 0) << "no track comes back";
    EXPECT_TRUE(form->Timer.Enabled());
}

} // namespace

namespace {

class GameNotes : public GameWindow {
protected:
    TTrack& Track(int32_t index) { return *form->FMusic->Tracks->Items(index); }
};

// With no song file beside the program the engine's own single track stays; UseGameSong loads one
// with at least two tracks, and the lives then read 10.
TEST_F(GameNotes, TheGameLoadsItsSongFromTheProgramsFolder)
{
    EXPECT_EQ(form->FMusic->Tracks->CountOf(-1), 1) << "no song beside the program: the engine's own";
    UseGameSong();
    EXPECT_GE(form->FMusic->Tracks->CountOf(-1), 2);
    EXPECT_EQ(form->FLives, 10);
}

TEST_F(GameNotes, EffectNotesGoToTrack0AndTheEngineSoundToTrack1)
{
    UseGameSong();
    ShowActive();
    Step(2);
    EXPECT_EQ(VoicesOf(Track(0)).sounding, 0);
    EXPECT_EQ(VoicesOf(Track(1)).sounding, 0);

    // The third step is the first where a level of 40000 fires the laser; its note on track 0 is
    // released at once, while the engine sound on track 1 keeps one voice held.
    SetLevel(20000, 20000);
    Step();
    const TrackVoices effects = VoicesOf(Track(0));
    EXPECT_GE(effects.sounding, 1) << "the laser's note";
    EXPECT_EQ(effects.released, effects.sounding) << "released by its note-off at once";
    const TrackVoices engine = VoicesOf(Track(1));
    EXPECT_EQ(engine.sounding - engine.released, 1) << "the engine sound holds";
}

TEST_F(GameNotes, AOneTrackSongTakesEveryNoteOnTrack0)
{
    ShowActive();
    Step(2);
    SetLevel(20000, 20000);
    Step();
    const TrackVoices voices = VoicesOf(Track(0));
    EXPECT_GE(voices.sounding, 2) << "the laser's note and the engine sound";
    EXPECT_EQ(voices.sounding - voices.released, 1) << "only the engine sound holds";
}

} // namespace
