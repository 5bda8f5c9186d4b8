/*
 * Tests single game steps through the GameWindow fixture: the step's guards (no engine, an
 * inactive window), the song's state, the microphone threshold, the laser, enemy 1's drawing order
 * against the craft, the craft's easing, the frame choice, the background drift and the order of
 * scripted random draws. Each test sets form fields directly, runs Step, and reads fields,
 * LastStep()'s values or back-buffer pixels. The last two tests replace the music object's
 * OnStateChange to make the song stop or throw inside a step, then check that the step starts it
 * again and the timer stays enabled.
 */
#include "tests/game/game_window_fixture.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

using GameStep = GameWindow;

TEST_F(GameStep, WithoutAnEngineAStepChangesNothing)
{
    ShowActive();
    // Without the music object the step returns before counting a tick, yet the timer stays
    // enabled.
    form->FMusic.reset();
    Step();
    EXPECT_EQ(form->FTicks, 0);
    EXPECT_TRUE(form->Timer.Enabled());
}

TEST_F(GameStep, TheFirstActiveStepStartsTheSongAndTheTimerRunsOnAfterEachStep)
{
    ShowActive();
    EXPECT_EQ(form->FMusic->State, tsStopped);
    Step();
    EXPECT_EQ(form->FMusic->State, tsPlaying);
    EXPECT_EQ(form->FTicks, 1);
    EXPECT_TRUE(form->Timer.Enabled());
}

TEST_F(GameStep, AnInactiveWindowPausesTheSongOnceAndNothingMoves)
{
    ShowActive();
    Step(4);
    form->FormMouseDown(form, mbLeft, ssLeft, 0, 0);
    // Another window takes the activation, as the about window does.
    TForm other;
    other.Show();
    // Up to 20 message rounds let the other window take the activation.
    for (int i = 0; i < 20 && form->Active(); ++i)
        Application.ProcessMessages();
    ASSERT_FALSE(form->Active());
    // State recorded before the inactive steps, which must leave ticks, positions and the shown
    // pixel unchanged.
    const int32_t ticks = form->FTicks;
    const int32_t shipY = form->FShipY;
    const int32_t enemy2X = form->FEnemy2X;
    const uint32_t pixel = PixelAt(form->Canvas(), 5, 5);

    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_EQ(form->FMusic->State, tsPaused) << "step " << i;
    }
    EXPECT_EQ(form->FTicks, ticks);
    EXPECT_EQ(form->FShipY, shipY);
    EXPECT_EQ(form->FEnemy2X, enemy2X);
    EXPECT_EQ(PixelAt(form->Canvas(), 5, 5), pixel);
    EXPECT_TRUE(form->Timer.Enabled()) << "the timer keeps ticking";

    ShowActive();
    Step();
    EXPECT_EQ(form->FMusic->State, tsPlaying) << "the song resumes with the first active step";
    EXPECT_EQ(form->FTicks, ticks + 1);
}

// Level is |left| + |right| and fires above the threshold; a level more than 500 above raises it
// by 3000, capped at 64000, and more than 500 below lowers it by 100, not under 3000. For example
// 3501 + 0 = 3501 exceeds 3000 + 500, so 3000 becomes 6000; 4499 is 501 under 5000, so 5000
// becomes 4900.
TEST_F(GameStep, TheThresholdAdaptsToTheMicrophoneLevel)
{
    const struct {
        const char* name;
        int32_t threshold;
        int16_t left, right;
        int32_t after;
        bool firing;
    } cases[] = {
        {"far above rises by 3000", 3000, 4000, -1000, 6000, true},
        {"just 500 above does not rise", 3000, 3000, -500, 3000, true},
        {"501 above rises", 3000, 3501, 0, 6000, true},
        {"rise stops at 64000", 62000, 32767, -32768, 64000, true},
        {"at 64000 stays", 64000, 32767, -32768, 64000, true},
        {"equal level is not firing", 5000, 2500, -2500, 5000, false},
        {"500 below does not fall", 5000, 4500, 0, 5000, false},
        {"501 below falls by 100", 5000, 4499, 0, 4900, false},
        {"fall stops at 3000", 3050, 0, 0, 3000, false},
        {"silence at 3000 stays", 3000, 0, 0, 3000, false},
    };
    ShowActive();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->FThreshold = c.threshold;
        SetLevel(c.left, c.right);
        Step();
        EXPECT_EQ(form->LastStep().Level, std::abs(c.left) + std::abs(c.right));
        EXPECT_EQ(form->LastStep().Firing, c.firing);
        EXPECT_EQ(form->FThreshold, c.after);
    }
}

// Red or yellow pixels of the back buffer's row Y: the laser.
int LaserPixels(TCanvas& canvas, int32_t width, int32_t y)
{
    // Counts pixels of row Y that are exactly red or yellow.
    int count = 0;
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = PixelAt(canvas, x, y);
        count += pixel == 0xFF0000 || pixel == 0xFFFF00;
    }
    return count;
}

TEST_F(GameStep, TheLaserFiresWhileLivesRemainAndNotWhenTheGameIsOver)
{
    ShowActive();
    Step(30);
    SetLevel(20000, 20000);
    Step();
    // The laser's row is 3 pixels above the craft's middle.
    const int32_t laserY = form->FShipY + form->LastStep().ShipH / 2 - 3;
    EXPECT_GT(LaserPixels(form->imgMain.Canvas(), W, laserY), 20);

    // With no lives the level still fires and the threshold still rises from 3000 to 6000 (40000
    // is far above), but no laser is drawn.
    form->FLives = 0;
    form->FThreshold = 3000;
    Step();
    EXPECT_TRUE(form->LastStep().Firing);
    EXPECT_EQ(form->FThreshold, 6000) << "the threshold still adapts";
    EXPECT_EQ(LaserPixels(form->imgMain.Canvas(), W, form->FShipY + form->LastStep().ShipH / 2 - 3), 0);
}

// Enemy 1 is drawn behind the craft while a quarter of its scale is below the
// craft's depth, and over it from there on.
TEST_F(GameStep, Enemy1PassesBehindTheCraftOnlyWhileAQuarterOfItsScaleIsBelowTheCraftsDepth)
{
    ShowActive();
    // The pen at W / 2 + 51 settles the craft at depth 51; scale 200 gives a quarter of 50, below
    // 51, and scale 204 gives 51, not below.
    form->FormMouseDown(form, mbLeft, ssLeft, W / 2 + 51, H / 2);
    Step(60);
    ASSERT_EQ(form->FShipDX, 51);
    AwayToTheLeft();
    // Every draw 0: the background stays, enemy 1 shows frame 0 and does not creep.
    const ScriptedDraws draws({0});
    HoldTheCraftsSize();
    Step();
    const TStepValues craftStep = form->LastStep();
    // The craft's middle; the pixel there identifies the craft in each case.
    const int32_t x = W - craftStep.ShipW + form->FShipDX / 15 - W / 50 + craftStep.ShipW / 2;
    const int32_t y = form->FShipY + craftStep.ShipH / 2;
    const uint32_t craft = PixelAt(form->imgMain.Canvas(), x, y);
    ASSERT_NE(craft, AsPixel(form->imgMain.Canvas().Brush.Color)) << "the craft's middle is drawn";

    const int32_t w1 = form->imgEnemy1.Picture().Width();
    const int32_t f1 = form->imgEnemy1.Picture().Height() / Enemy1Frames;
    const struct {
        int32_t scale;
        bool craftOnTop;
    } cases[] = {{200, true}, {204, false}}; // a quarter of the scale: 50 and 51
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // Lives reset to 5 and speed 0 keep enemy 1 in place and the game running between cases.
        form->FLives = 5;
        form->FEnemy1Speed = 0;
        form->FEnemy1Scale = c.scale;
        // Enemy 1's middle on the craft's.
        form->FEnemy1X = x - w1 * c.scale / 400;
        form->FEnemy1Y = y - f1 * c.scale / 400;
        HoldTheCraftsSize();
        Step();
        ASSERT_EQ(form->LastStep().ShipW, craftStep.ShipW);
        ASSERT_EQ(form->LastStep().ShipH, craftStep.ShipH);
        EXPECT_EQ(PixelAt(form->imgMain.Canvas(), x, y) == craft, c.craftOnTop);
    }
}

TEST_F(GameStep, TheCraftEasesToItsTargetsExactly)
{
    ShowActive();
    // Pen far right clamps the target depth at W - W / 2; the first step moves a sixth of the
    // distance, 172 / 6 = 28 in integer division.
    form->FormMouseDown(form, mbLeft, ssLeft, 1000, 0);
    Step();
    EXPECT_EQ(form->FTargetDX, W - W / 2) << "held at the right edge";
    EXPECT_EQ(form->FShipDX, 28) << "a sixth of 172";
    Step(40);
    EXPECT_EQ(form->FShipDX, form->FTargetDX);
    const int32_t top = H / 5 - form->LastStep().ShipH / 2;
    EXPECT_EQ(form->FTargetY, top) << "held at a fifth of the height";
    EXPECT_LE(std::abs(form->FShipY - form->FTargetY), 1) << "only the size wobble moves the target";

    // Pen past the left and bottom edges clamps the target at -(W / 2) and at a fifth of the
    // height from the bottom.
    form->FormMouseMove(form, ssLeft, -50, 10000);
    Step(60);
    EXPECT_EQ(form->FTargetDX, -(W / 2));
    EXPECT_EQ(form->FShipDX, form->FTargetDX);
    EXPECT_LE(std::abs(form->FShipY - (H - H / 5 - form->LastStep().ShipH / 2)), 1);

    form->FormMouseUp(form, mbLeft, 0, 0, 0);
    Step(60);
    EXPECT_EQ(form->FShipDX, 0) << "the lifted pen brings the craft back to depth 0";
    EXPECT_LE(std::abs(form->FShipY + form->LastStep().ShipH / 2 - H / 2), 1);
}

// After settling the level frame is 8 of a strip 104 wide with 100-pixel frames.
TEST_F(GameStep, TheFrameFollowsTheTargetsDistance)
{
    ShowActive();
    Step(40);
    EXPECT_EQ(form->LastStep().Frame, 8) << "level when settled";
    EXPECT_EQ(form->LastStep().CarW, 104);
    EXPECT_EQ(form->LastStep().FrameH, 100);

    const struct {
        int32_t shipYFromTarget; // FShipY - FTargetY before the step
        int32_t frame;
    } cases[] = {{0, 8}, {7, 8}, {8, 7}, {-8, 9}, {-15, 9}, {40, 3}, {64, 0}, {500, 0}, {-64, 16}, {-500, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shipYFromTarget);
        // Each case settles again and holds the craft's size so only the set distance drives the
        // frame.
        Step(60);
        HoldTheCraftsSize();
        const int32_t target = form->FTargetY;
        form->FShipY = target + c.shipYFromTarget;
        Step();
        ASSERT_EQ(form->FTargetY, target);
        EXPECT_EQ(form->LastStep().Frame, c.frame);
    }
}

TEST_F(GameStep, TheBackgroundColourDriftsWithinItsBounds)
{
    ShowActive();
    TCanvas& canvas = form->imgMain.Canvas();
    // Starting at black and at the upper bounds, 300 steps each must keep every channel within
    // 200, 180, 220 and the top byte clear.
    for (const TColor start : {TColor(0), RGBToColor(200, 180, 220)}) {
        canvas.Brush.Color = start;
        for (int i = 0; i < 300; ++i) {
            Step();
            const TColor c = canvas.Brush.Color;
            ASSERT_LE(Red(c), 200);
            ASSERT_LE(Green(c), 180);
            ASSERT_LE(Blue(c), 220);
            ASSERT_EQ(c & 0xFF000000, 0);
        }
    }
}

TEST_F(GameStep, TheColourAndSpeedDrawsAreAddedFirstAndSubtractedSecond)
{
    ShowActive();
    form->FormMouseDown(form, mbLeft, ssLeft, W / 2, H / 2);
    AwayToTheLeft();
    // Per step: blue +, blue -, green +, green -, red +, red -, on even steps
    // speed + (of 3) and speed - (of 2), then enemy 1's creep and its frame.
    const ScriptedDraws draws({
        4, 1, 1, 0, 2, 0, /* creep, frame */ 0, 0, 3, 0, 1, 1, 1, 2, /* speed */ 2, 0, 0, 0, 0, 2, 0, 1, 2, 1, 0, 0,
        2, 2, 1, 0, 0, 0, /* speed */ 0,        1, 0, 0,
    });
    const struct {
        int32_t blue, green, red, speed;
    } after[] = {
        {3, 1, 2, 0}, // 0 + 4 - 1, 0 + 1 - 0, 0 + 2 - 0; odd step, no speed draws
        {6, 1, 1, 2}, // 3 + 3 - 0, 1 + 1 - 1, 2 + 1 - 2; 0 + 2 - 0
        {4, 0, 2, 2}, // 6 + 0 - 2, 1 + 0 - 1, 1 + 2 - 1
        {4, 1, 2, 1}, // 4 + 2 - 2, 0 + 1 - 0, 2 + 0 - 0; 2 + 0 - 1
    };
    for (const auto& expected : after) {
        Step();
        SCOPED_TRACE(form->FTicks);
        const TColor c = form->imgMain.Canvas().Brush.Color;
        EXPECT_EQ(Blue(c), expected.blue);
        EXPECT_EQ(Green(c), expected.green);
        EXPECT_EQ(Red(c), expected.red);
        EXPECT_EQ(form->FSpeed, expected.speed);
    }
    // Four steps take 36 draws: 6 colour and 2 for enemy 1 in each, plus 2 speed draws in each of
    // the two even steps, 4 * 8 + 2 * 2 = 36.
    EXPECT_EQ(ScriptedDrawsTaken(), 36u) << "no other draw in these steps";
}

TEST_F(GameStep, EnemiesAndTheSpriteStayInvisibleUntilTheyRespawn)
{
    ShowActive();
    int32_t enemy1X = form->FEnemy1X;
    int32_t enemy2X = form->FEnemy2X;
    // While an enemy's scale is 0 it is invisible: enemy 1 creeps 0 to 3 per step and enemy 2
    // exactly 1; the tick guard stops a loop that never respawns.
    while (form->FEnemy1X <= W || form->FEnemy2X <= W) {
        Step();
        if (form->FEnemy1Scale == 0) {
            ASSERT_GE(form->FEnemy1X - enemy1X, 0);
            ASSERT_LE(form->FEnemy1X - enemy1X, 3) << "creeps by Random(4)";
            enemy1X = form->FEnemy1X;
        }
        if (form->FEnemy2Scale == 0) {
            ASSERT_EQ(form->FEnemy2X - enemy2X, 1);
            enemy2X = form->FEnemy2X;
        }
        ASSERT_LT(form->FTicks, 2000);
        if (form->FEnemy1Scale && form->FEnemy2Scale)
            break;
    }
    EXPECT_EQ(form->FStarSize, 0) << "the sprite does not move with the speed at 0";
    Step(3);
    // Respawned scales fall in 180..254 for enemy 1 and 80..254 for enemy 2.
    EXPECT_GE(form->FEnemy1Scale, 180);
    EXPECT_LE(form->FEnemy1Scale, 254);
    EXPECT_GE(form->FEnemy2Scale, 80);
    EXPECT_LE(form->FEnemy2Scale, 254);
}

} // namespace

namespace {

TEST_F(GameStep, ASongThatEndsDuringTheStepIsStartedAgainInThatStep)
{
    ShowActive();
    std::vector<int32_t> states;
    // Stopping the song at the hook's second call makes the step see it ended and start it again,
    // so the recorded states end on a second tsPlaying.
    form->FMusic->OnStateChange = [&](TMusicObject*, int32_t state) {
        states.push_back(state);
        if (states.size() == 2)
            form->FMusic->State = tsStopped; // the song runs out at once
    };
    Step();
    EXPECT_EQ(states, (std::vector<int32_t>{tsStopped, tsPlaying, tsStopped, tsPlaying}));
    EXPECT_EQ(form->FMusic->State, tsPlaying);
    form->FMusic->OnStateChange = nullptr;
}

TEST_F(GameStep, TheTimerRunsOnWhenSomethingInsideTheStepFails)
{
    ShowActive();
    int calls = 0;
    // The third call, from the restart at the step's end, throws; the timer must remain enabled
    // and the next step must still count its tick.
    form->FMusic->OnStateChange = [&](TMusicObject*, int32_t) {
        if (++calls == 2)
            form->FMusic->State = tsStopped;
        else if (calls == 3)
            throw std::runtime_error("engine failed");
    };
    Step();
    EXPECT_EQ(calls, 3) << "the failure came from the step's end";
    EXPECT_TRUE(form->Timer.Enabled());
    form->FMusic->OnStateChange = nullptr;
    Step();
    EXPECT_EQ(form->FTicks, 2);
}

} // namespace
