/*
 * Tests drawing through TCanvas onto test bitmaps that are read back pixel by pixel as 32-bit
 * words. It also tests TBitmap and TSurfaceCanvas, which keep one canvas while the bitmap or
 * caller memory behind it changes. A filled rectangle leaves out its right and bottom edges, and a
 * solid line leaves out its last point. A dashed line stays on its row, and text turns about its
 * start point. A canvas with nothing drawable behind it draws nothing. Drawn() reduces a bitmap to
 * the box of pixels that differ from a background, so a test can check where drawing landed
 * without fixing its exact shape.
 */
#include "platform/lcl/bitmap.h"
#include "platform/lcl/canvas.h"
#include "platform/lcl/colors.h"
#include "platform/lcl/surface_canvas.h"
#include "tests/platform/gdi_test_bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fill every test starts from, so that any drawn pixel differs from it.
constexpr uint32_t kBackground = Bgra(0, 0, 0, 255);

struct Box {
    int32_t left, top, right, bottom; // right and bottom exclusive
    bool Holds(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The bounding box of the pixels that differ from the background.
Box Drawn(TestBitmap& bitmap, uint32_t background)
{
    // The box starts inverted, so the first differing pixel sets all four sides. If no pixel
    // differs, right stays INT32_MIN.
    Box box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (bitmap.At(x, y) != background)
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box;
}

TEST(Colors, ChannelsOfBbggrrValues)
{
    // TColor keeps red in the low byte: 0x00336699 has red 0x99, green 0x66 and blue 0x33.
    const TColor color = 0x00336699;
    EXPECT_EQ(Red(color), 0x99);
    EXPECT_EQ(Green(color), 0x66);
    EXPECT_EQ(Blue(color), 0x33);
    EXPECT_EQ(RGBToColor(0x99, 0x66, 0x33), color);
    EXPECT_EQ(Red(clWhite) + Green(clWhite) + Blue(clWhite), 3 * 255);
    EXPECT_EQ(clBlack, 0);
}

TEST(Canvas, FillRectCoversTheRectangleWithoutItsFarEdges)
{
    // The same expectations hold at 32 and 24 bits, so At must give the same words for both
    // depths.
    for (uint16_t bits : {uint16_t(32), uint16_t(24)}) {
        TestBitmap bitmap(6, 5, bits);
        bitmap.Fill(kBackground);
        TCanvas canvas(bitmap.Dc());
        canvas.Brush.Color = RGBToColor(10, 20, 30);
        // FillRect(1, 2, 4, 4) covers x 1..3 and y 2..3. Equal edges (3, 0, 3, 5) and crossed ones
        // (5, 4, 4, 2) draw nothing.
        canvas.FillRect(1, 2, 4, 4);
        canvas.FillRect(3, 0, 3, 5); // empty
        canvas.FillRect(5, 4, 4, 2); // crossed
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 2 && y < 4;
                EXPECT_EQ(bitmap.At(x, y), inside ? Bgra(10, 20, 30, 255) : kBackground)
                    << bits << " bits at " << x << "," << y;
            }
        // A rectangle far outside the bitmap is clipped and covers all 30 pixels. Measured against
        // the fill colour, Drawn then finds nothing, so right stays INT32_MIN.
        canvas.FillRect(-100, -100, 100, 100);
        EXPECT_EQ(Drawn(bitmap, Bgra(10, 20, 30, 255)).right, INT32_MIN) << "everything filled, nothing else touched";
    }
}

TEST(Canvas, SolidLinesLeaveOutTheirLastPoint)
{
    TestBitmap bitmap(10, 3);
    bitmap.Fill(kBackground);
    TCanvas canvas(bitmap.Dc());
    canvas.Pen.Color = 0x808080;
    // A line from x 0 to x 9 colours x 0..8 only. Drawn then confirms that nothing landed off row
    // 1.
    canvas.Line(0, 1, 9, 1);
    for (int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(bitmap.At(x, 1), x < 9 ? Bgra(128, 128, 128, 255) : kBackground) << x;
    const Box box = Drawn(bitmap, kBackground);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.bottom, 2);
}

TEST(Canvas, DashedLinesHaveGapsAndStayOnTheLine)
{
    TestBitmap bitmap(40, 3);
    bitmap.Fill(kBackground);
    TCanvas canvas(bitmap.Dc());
    // In TColor order 0x0000FF is pure red, which reads back as Bgra(255, 0, 0, 255).
    canvas.Pen.Color = 0x0000FF;
    canvas.Pen.Style = psDash;
    canvas.Line(0, 1, 40, 1);
    int drawn = 0;
    for (int32_t x = 0; x < 40; ++x) {
        const uint32_t pixel = bitmap.At(x, 1);
        EXPECT_TRUE(pixel == Bgra(255, 0, 0, 255) || pixel == kBackground) << x;
        drawn += pixel != kBackground;
    }
    EXPECT_EQ(bitmap.At(0, 1), Bgra(255, 0, 0, 255)) << "a dash starts at the first point";
    // The pattern must leave some of the 40 pixels unset but not most of them. That is, more than
    // 10 drawn and fewer than 36, without fixing the exact dash lengths.
    EXPECT_GT(drawn, 10);
    EXPECT_LT(drawn, 36);
    const Box box = Drawn(bitmap, kBackground);
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(box.bottom, 2);
}

TEST(Canvas, TextTurnsAboutItsTopLeftCorner)
{
    struct Case {
        const char* name;
        int32_t orientation;
        Box area; // where the text and its background may show
        bool tall;
    };
    // Level text drawn from (20, 40) must stay right of and below that point, and be wider than
    // tall. At 900 it must stay in x 20..39 and y 0..39, above the start row, and be taller than
    // wide.
    const Case cases[] = {
        {"level", 0, {20, 40, 80, 60}, false},
        {"turned by 90 degrees", 900, {20, 0, 40, 40}, true},
    };
    for (const auto& c : cases) {
        TestBitmap bitmap(80, 80);
        bitmap.Fill(kBackground);
        TCanvas canvas(bitmap.Dc());
        canvas.Brush.Color = RGBToColor(0, 0, 64);
        canvas.Font.Color = clWhite;
        canvas.Font.Orientation = c.orientation;
        canvas.TextOut(20, 40, "10");
        const Box box = Drawn(bitmap, kBackground);
        EXPECT_TRUE(c.area.Holds(box.left, box.top) && c.area.Holds(box.right - 1, box.bottom - 1))
            << c.name << ": drawn from " << box.left << "," << box.top << " to " << box.right << "," << box.bottom;
        EXPECT_EQ(box.right - box.left > box.bottom - box.top, !c.tall) << c.name;
        // The brush fills the text background, so the corner pixel shows the brush colour. That
        // pixel is (20, 40) for level text and (20, 39) for turned text, which lies above row 40.
        EXPECT_EQ(bitmap.At(20, c.tall ? 39 : 40), Bgra(0, 0, 64, 255))
            << c.name << ": the corner holds the brush colour";
        int white = 0;
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x)
                white += ((bitmap.At(x, y) >> 16) & 0xFF) > 160;
        EXPECT_GT(white, 5) << c.name << ": the glyphs show in the font colour";
    }
}

TEST(Canvas, DrawsIntoBottomUpSectionsAndCallerMemory)
{
    struct {
        BITMAPINFOHEADER header;
        uint32_t masks[3];
    } info{{40, 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* bits = nullptr;
    HBITMAP dib =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(dc, dib);
    TCanvas canvas(dc);
    canvas.Brush.Color = RGBToColor(1, 2, 3);
    canvas.FillRect(0, 0, 3, 1);
    const uint32_t* memory = static_cast<const uint32_t*>(bits);
    EXPECT_EQ(memory[0], 0u) << "the bottom row comes first in memory";
    EXPECT_EQ(memory[3], Bgra(1, 2, 3, 255));

    std::vector<uint32_t> window(4 * 2, 0xFF000000);
    // The vector's memory becomes a 4x2 surface. Filling (1, 1, 3, 2) lands at indices 5 and 6, so
    // this memory is laid out top-down.
    HBITMAP surface = CreateBitmapOnMemory(window.data(), 4, 2, 16, 24);
    SelectObject(dc, surface);
    canvas.FillRect(1, 1, 3, 2);
    EXPECT_EQ(window, (std::vector<uint32_t>{0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                                             Bgra(1, 2, 3, 255), Bgra(1, 2, 3, 255), 0xFF000000}));
    SelectObject(dc, stock);
    DeleteObject(surface);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(Canvas, WithoutABitmapNothingIsDrawn)
{
    // A default canvas, a 1-bit bitmap and an empty TBitmap are all left unchanged by drawing.
    // White fill on the mono bitmap still reads back as 0xFF000000.
    TCanvas detached;
    detached.FillRect(0, 0, 10, 10);
    detached.Line(0, 0, 10, 10);
    detached.TextOut(0, 0, "x");
    TestBitmap mono(4, 4, 1);
    TCanvas canvas(mono.Dc());
    canvas.Brush.Color = clWhite;
    canvas.FillRect(0, 0, 4, 4);
    EXPECT_EQ(mono.At(0, 0), 0xFF000000u);
    TBitmap empty;
    empty.Canvas().FillRect(0, 0, 4, 4);
    EXPECT_EQ(empty.Width(), 0);
}

TEST(Bitmap, SizeAndFormatMakeAFreshBitmapBehindTheSameCanvas)
{
    TBitmap bitmap;
    // A new TBitmap reports pfDevice. SetSize gives it a 24-bit bitmap selected into the canvas's
    // DC, with pixels reading 0xFF000000. Switching to pf32bit builds a new 32-bit bitmap of the
    // same width behind the same DC, with pixels reading 0. A negative or oversized size is
    // refused and leaves 3x2.
    EXPECT_EQ(bitmap.PixelFormat(), pfDevice);
    HDC dc = bitmap.Canvas().Handle();
    ASSERT_TRUE(bitmap.SetSize(3, 2));
    BITMAP described{};
    ASSERT_NE(GetObjectW(bitmap.Handle(), sizeof described, &described), 0);
    EXPECT_EQ(described.bmBitsPixel, 24);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap.Handle());
    EXPECT_EQ(bitmap.Surface().Row(1)[2], 0xFF000000u);

    ASSERT_TRUE(bitmap.SetPixelFormat(pf32bit));
    ASSERT_NE(GetObjectW(bitmap.Handle(), sizeof described, &described), 0);
    EXPECT_EQ(described.bmBitsPixel, 32);
    EXPECT_EQ(described.bmWidth, 3);
    EXPECT_EQ(bitmap.Canvas().Handle(), dc);
    EXPECT_EQ(bitmap.Surface().Row(1)[2], 0u);

    EXPECT_FALSE(bitmap.SetSize(-1, 5));
    EXPECT_FALSE(bitmap.SetSize(100000, 100000));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
}

} // namespace

namespace {

TEST(SurfaceCanvas, DrawsIntoCallerMemoryAndKeepsItsToolsAcrossAttachments)
{
    // Tools set before anything is attached carry over. Each Attach moves drawing to the new
    // memory, and a BitBlt onto canvas.Handle() copies the source word unchanged. An Attach with
    // null memory fails and leaves nothing to draw on, not even the previous memory.
    TSurfaceCanvas surface;
    TCanvas& canvas = surface.Canvas();
    canvas.Brush.Color = RGBToColor(5, 6, 7);
    canvas.FillRect(0, 0, 10, 10); // nothing attached yet

    std::vector<uint32_t> small(2 * 2, 0xFF000000);
    ASSERT_TRUE(surface.Attach(small.data(), 2, 2, 8, 24));
    canvas.FillRect(1, 0, 2, 2);
    EXPECT_EQ(small, (std::vector<uint32_t>{0xFF000000, Bgra(5, 6, 7, 255), 0xFF000000, Bgra(5, 6, 7, 255)}));

    std::vector<uint32_t> larger(3 * 2, 0);
    ASSERT_TRUE(surface.Attach(larger.data(), 3, 2, 12, 32));
    canvas.FillRect(0, 1, 3, 2);
    EXPECT_EQ(larger, (std::vector<uint32_t>{0, 0, 0, Bgra(5, 6, 7, 255), Bgra(5, 6, 7, 255), Bgra(5, 6, 7, 255)}));
    EXPECT_EQ(small[0], 0xFF000000u) << "the old memory is no longer drawn on";

    TestBitmap source(1, 1);
    source.At(0, 0) = Bgra(9, 9, 9, 9);
    EXPECT_EQ(BitBlt(canvas.Handle(), 2, 0, 1, 1, source.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(larger[2], Bgra(9, 9, 9, 9));

    EXPECT_FALSE(surface.Attach(nullptr, 3, 2, 12, 32));
    canvas.FillRect(0, 0, 3, 2);
    EXPECT_EQ(larger[0], 0u) << "a failed attachment draws nowhere";
    surface.Detach();
}

} // namespace
