/*
 * Checks the game window's drawn output by reading back the pixels of the bitmap selected into the
 * form's canvas after a few steps run through the GameWindow fixture. WindowImage turns that
 * bitmap into a QImage. One test saves and reloads that image as PNG, then looks for the dashed
 * grey lines, the drifting background and the craft. The other scans a narrow left strip for the
 * white lives text. Both call ShowActive before stepping, and the saved-frame test first settles
 * the craft and sends the enemies away.
 */
#include "tests/game/game_window_fixture.h"
#include "tests/support/temp_folder.h"

#include <QImage>

namespace {

using GameFrame = GameWindow;

// The window's client area as the player sees it.
QImage WindowImage(TfrmMain& form)
{
    const int32_t width = form.ClientWidth();
    const int32_t height = form.ClientHeight();
    // The canvas handle is a device context whose current bitmap holds the last frame shown; its
    // pixels come back as one width-by-height block, row after row, which the loop copies a
    // scanline at a time.
    const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(form.Canvas().Handle(), OBJ_BITMAP));
    const auto pixels = ReadBitmapPixels(bitmap, 0, 0, width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(pixels.get() + size_t(y) * size_t(width), width, reinterpret_cast<uint32_t*>(image.scanLine(y)));
    return image;
}

TEST_F(GameFrame, ASavedFrameHoldsTheGreyLinesAndTheBackgroundInItsBounds)
{
    ShowActive();
    // Pen down at a third of the window, 80 steps to settle, then one step with the enemies moved
    // off so only lines, background and craft remain.
    form->FormMouseDown(form, mbLeft, ssLeft, W / 3, H / 3);
    Step(80);
    AwayToTheLeft();
    Step();

    TTempFolder folder;
    const std::string file = folder.File("frame.png");
    // The PNG round trip checks the frame survives being written to a file; the sizes are the
    // client area's.
    ASSERT_TRUE(WindowImage(*form).save(QString::fromStdString(file), "PNG"));
    const QImage frame(QString::fromStdString(file));
    ASSERT_EQ(frame.width(), 343);
    ASSERT_EQ(frame.height(), 537);

    // Counts pixels on row Y whose colour, ignoring the top byte, is exactly 0x808080.
    const auto greyOnRow = [&](int y) {
        int grey = 0;
        for (int x = 0; x < frame.width(); ++x)
            grey += (frame.pixel(x, y) & 0xFFFFFF) == 0x808080;
        return grey;
    };
    // More than a quarter of the row but not all of it is grey (dashed), and the rows just above
    // and below have none, so each line is one pixel high.
    for (const int y : {H / 10, H - H / 10}) {
        SCOPED_TRACE(y);
        EXPECT_GT(greyOnRow(y), W / 4) << "a dashed grey line";
        EXPECT_LT(greyOnRow(y), W - 1);
        EXPECT_EQ(greyOnRow(y + 1), 0);
        EXPECT_EQ(greyOnRow(y - 1), 0);
    }

    // The sample points avoid the lines and the craft; the upper bounds are the background drift's
    // limits.
    const uint32_t background = AsPixel(form->imgMain.Canvas().Brush.Color);
    EXPECT_NE(background, 0u) << "the colour has drifted from black";
    for (const QPoint at : {QPoint(2, 2), QPoint(W - 3, 2), QPoint(W / 2, H / 10 + 5), QPoint(5, H / 2)}) {
        SCOPED_TRACE(at.y());
        const QRgb pixel = frame.pixel(at);
        EXPECT_EQ(pixel & 0xFFFFFF, background);
        EXPECT_LE(qRed(pixel), 200);
        EXPECT_LE(qGreen(pixel), 180);
        EXPECT_LE(qBlue(pixel), 220);
    }

    // The craft: opaque pixels unlike the background at its place on the right.
    const int32_t shipX = W - form->LastStep().ShipW + form->FShipDX / 15 - W / 50;
    // Counts pixels in the craft's box that differ from the background; more than 500 means the
    // craft was drawn there.
    int craft = 0;
    for (int y = form->FShipY; y < form->FShipY + form->LastStep().ShipH; ++y)
        for (int x = shipX; x < shipX + form->LastStep().ShipW; ++x)
            craft += (frame.pixel(x, y) & 0xFFFFFF) != background;
    EXPECT_GT(craft, 500);
}

} // namespace

namespace {

TEST_F(GameFrame, TheLivesTextStandsWhollyInsideTheClientArea)
{
    ShowActive();
    Step();
    const QImage frame = WindowImage(*form);
    int white = 0;
    // Rows run top to bottom, so Lowest ends on the last row holding white.
    int lowest = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < W / 24 + 20; ++x)
            // The background's green never passes 180: this is the white text.
            if (qGreen(frame.pixel(x, y)) > 200 && qRed(frame.pixel(x, y)) > 200) {
                ++white;
                lowest = y;
            }
    EXPECT_GT(white, 20) << "the digits of 10 are drawn";
    // The text's lowest white row must lie above the bottom W / 24 rows of the frame.
    EXPECT_LT(lowest, frame.height() - W / 24 + 1) << "nothing of the text is cut off below";
}

} // namespace
