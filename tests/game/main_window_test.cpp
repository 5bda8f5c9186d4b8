/*
 * Checks the game's main window against its form description and how it answers pen, menu and
 * resize events. Each test gets a fresh window from the GameWindow fixture, with timers and clock
 * stepped by hand and the test audio driver. Before the window is shown no step runs, so tests
 * that play call ShowActive first and then advance with Step or Timer.Tick. Tests set the form's
 * F-fields directly to odd values and then check which of them a restart or a resize puts back and
 * which it keeps.
 */
#include "tests/game/game_window_fixture.h"

namespace {

using MainWindow = GameWindow;

// The window is the fixture's W by H, and its client area is 20 pixels shorter (557 against 537).
// The pen test adds the same 20 to widget y for the menu bar.
TEST_F(MainWindow, IsBuiltFromItsFormDescription)
{
    EXPECT_EQ(form->Caption(), "Zandrovel");
    EXPECT_EQ(form->Left(), 301);
    EXPECT_EQ(form->Top(), 175);
    EXPECT_EQ(form->Width(), W);
    EXPECT_EQ(form->Height(), H);
    EXPECT_EQ(form->ClientWidth(), 343);
    EXPECT_EQ(form->ClientHeight(), 537);
    EXPECT_EQ(form->Color(), clBlack);
    EXPECT_EQ(form->Menu(), &form->MainMenu1);

    // Every picture is hidden, has the size given here and is stored as 32 bits per pixel, so its
    // alpha is kept.
    const struct {
        TImage& image;
        int32_t width, height;
    } pictures[] = {
        {form->imgCar, 104, 1900}, {form->imgG, 32, 32},    {form->imgEnemy1, 68, 200},
        {form->imgEnemy2, 59, 64}, {form->imgFire, 80, 80}, {form->imgGameOver, 64, 128},
    };
    for (const auto& picture : pictures) {
        EXPECT_EQ(picture.image.Picture().Width(), picture.width);
        EXPECT_EQ(picture.image.Picture().Height(), picture.height);
        EXPECT_FALSE(picture.image.Visible());
        EXPECT_EQ(picture.image.Picture().Bitmap().PixelFormat(), pf32bit) << "8-bit alpha kept";
    }
    // imgMain starts with no picture. After showing, it covers the whole window, and a resize
    // rebuilds it at the new size.
    EXPECT_FALSE(form->imgMain.Picture().HasGraphic());

    // The timer's interval is 35, but the timer stays off until the game starts. Tests fire it by
    // hand with Tick.
    EXPECT_EQ(form->Timer.Interval(), 35u);
    EXPECT_FALSE(form->Timer.Enabled());
    ASSERT_EQ(form->MenuItem1.Count(), 5);
    const char* captions[] = {"Restart", "-", "About ...", "-", "Close"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form->MenuItem1.Items(i)->Caption(), captions[i]);
    EXPECT_EQ(form->actAbout.Hint(), "About ...");
    EXPECT_EQ(form->ActionList1.ActionCount(), 3);
}

TEST_F(MainWindow, CreationMakesTheEngineWithTenLivesAndTheStartThreshold)
{
    ASSERT_NE(form->FMusic, nullptr);
    EXPECT_TRUE(form->FMusic->DevicesOpen);
    EXPECT_EQ(form->FMusic->Form, form);
    EXPECT_EQ(form->FLives, 10);
    EXPECT_EQ(form->FThreshold, 3000);
    EXPECT_EQ(TestWaveOpenDeviceCount(), 2u);

    // Freeing the form must bring the engine's two open wave devices down to none.
    Application.FreeForms();
    EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "the window's end closes the engine's devices";
}

// A pen press before the window is shown starts nothing. Tick reports false, FTicks stays 0 and
// the song stays stopped. Only after ShowActive does a step count.
TEST_F(MainWindow, NoStepRunsBeforeTheFirstResizeWhateverThePenDoes)
{
    form->FormMouseDown(form, mbLeft, ssLeft, 10, 10);
    EXPECT_FALSE(form->Timer.Tick());
    EXPECT_EQ(form->FTicks, 0);
    EXPECT_EQ(form->FMusic->State, tsStopped);

    ShowActive();
    EXPECT_TRUE(form->Timer.Enabled());
    EXPECT_EQ(form->imgMain.Width(), W);
    EXPECT_EQ(form->imgMain.Height(), H);
    Step();
    EXPECT_EQ(form->FTicks, 1);
}

TEST_F(MainWindow, PenEventsMoveOnlyTheTouchTargetInClientCoordinates)
{
    ShowActive();
    // Widget y includes the 20-pixel menu bar, so widget point (100, 140) becomes client point
    // (100, 120). FTouchState 15 marks the pen as down.
    Pen(QEvent::MouseButtonPress, 100, 20 + 120, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(form->FTouchX, 100);
    EXPECT_EQ(form->FTouchY, 120);
    EXPECT_EQ(form->FTouchState, 15);

    Pen(QEvent::MouseMove, 30, 20 + 40, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(form->FTouchX, 30);
    EXPECT_EQ(form->FTouchY, 40);

    // Lifting the pen sends the target back to the centre, W/2 = 171 and H/2 = 278.
    Pen(QEvent::MouseButtonRelease, 30, 20 + 40, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(form->FTouchState, 0);
    EXPECT_EQ(form->FTouchX, W / 2);
    EXPECT_EQ(form->FTouchY, H / 2);

    Pen(QEvent::MouseMove, 5, 20 + 6, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(form->FTouchX, W / 2) << "a move without the pen changes nothing";
    EXPECT_EQ(form->FTouchY, H / 2);

    // A right press counts as pen down, but a move while it is held leaves the target at the press
    // point.
    Pen(QEvent::MouseButtonPress, 7, 20 + 8, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(form->FTouchState, 15) << "any button puts the pen down";
    Pen(QEvent::MouseMove, 50, 20 + 60, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(form->FTouchX, 7) << "only the left button drags";
    Pen(QEvent::MouseButtonRelease, 50, 20 + 60, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(form->FTouchState, 0);
}

TEST_F(MainWindow, RestartBringsTenLivesAndKeepsEnemy2AndTheThreshold)
{
    ShowActive();
    Step(5);
    // Lives, threshold, enemy 1's scale, star size and the craft's height are set away from their
    // start values. This shows which ones the Restart entry resets and which it leaves alone.
    form->FLives = 0;
    form->FThreshold = 9000;
    form->FEnemy2X = 77;
    form->FEnemy2Y = 88;
    form->FEnemy2Scale = 99;
    form->FEnemy2Speed = 4;
    form->FEnemy1Scale = 200;
    form->FStarSize = 100;
    form->FShipY = 3;

    form->MenuItem6.Click();

    EXPECT_EQ(form->FLives, 10);
    EXPECT_EQ(form->FThreshold, 9000);
    EXPECT_EQ(form->FEnemy2X, 77);
    EXPECT_EQ(form->FEnemy2Y, 88);
    EXPECT_EQ(form->FEnemy2Scale, 99);
    EXPECT_EQ(form->FEnemy2Speed, 4);
    EXPECT_EQ(form->FEnemy1Scale, 0);
    EXPECT_EQ(form->FStarSize, 0);
    EXPECT_EQ(form->FShipY, H / 2);
    EXPECT_EQ(form->FTicks, 0);
    // The craft's scale comes from the width: 343 * 60 / 240 = 85 in integer division.
    EXPECT_EQ(form->FShipScale, W * 60 / 240);
    EXPECT_TRUE(form->Timer.Enabled());
}

TEST_F(MainWindow, AResizeResetsTheGameAndRebuildsTheBackBufferKeepingLivesAndEnemy2)
{
    ShowActive();
    Step(7);
    form->FLives = 3;
    form->FThreshold = 6000;
    form->FEnemy2X = 12;
    form->FEnemy2Scale = 150;
    // After seven steps the brush is no longer black. Black after the resize therefore shows that
    // the canvas was set up again.
    ASSERT_NE(form->imgMain.Canvas().Brush.Color, clBlack) << "the background has drifted";

    // ProcessMessages delivers the resize that SetBounds causes, and the resize resets the game.
    form->SetBounds(0, 0, 400, 600);
    Application.ProcessMessages();

    EXPECT_EQ(form->Width(), 400);
    EXPECT_EQ(form->Height(), 600);
    EXPECT_EQ(form->ClientHeight(), 580);
    EXPECT_EQ(form->imgMain.Picture().Width(), 400);
    EXPECT_EQ(form->imgMain.Picture().Height(), 600);
    TCanvas& canvas = form->imgMain.Canvas();
    EXPECT_EQ(canvas.Brush.Color, clBlack);
    EXPECT_EQ(canvas.Pen.Style, psDash);
    EXPECT_EQ(canvas.Font.Orientation, 900);
    EXPECT_EQ(canvas.Font.Color, 0xFFFFFF);
    // The touch target moves to half the new window size, 200 and 300. The craft's scale becomes
    // 400 * 60 / 240 = 100.
    EXPECT_EQ(form->FTouchX, 200);
    EXPECT_EQ(form->FTouchY, 300);
    EXPECT_EQ(form->FShipScale, 100);
    EXPECT_EQ(form->FTicks, 0);
    EXPECT_EQ(form->FLives, 3);
    EXPECT_EQ(form->FThreshold, 6000);
    EXPECT_EQ(form->FEnemy2X, 12);
    EXPECT_EQ(form->FEnemy2Scale, 150);
    EXPECT_TRUE(form->Timer.Enabled());
}

TEST_F(MainWindow, CloseEndsTheMessageLoop)
{
    ShowActive();
    // The Close entry both hides the window and ends the message loop.
    form->MenuItem4.Click();
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(Application.Terminated());
}

} // namespace
