/*
 * Tests BitBlt and StretchBlt on small test bitmaps. It covers which pixels a copy touches when
 * rectangles run outside either bitmap, how raster operations combine all four bytes, how bitmaps
 * without alpha and monochrome bitmaps convert, and how stretching picks source pixels.
 * Destinations are filled with kSentinel first, so any pixel still holding it was not written.
 * Each call's return is checked: 1 when done, 0 when refused.
 */
#include "platform/wince/gdi.h"
#include "tests/platform/gdi_test_bitmap.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kSentinel = 0x5A5A5A5A;

// ---- BitBlt ----

TEST(GdiBitBlt, CopiesEveryByteOfTheRectangle)
{
    TestBitmap source(3, 2);
    source.SetRow(0, {Bgra(1, 2, 3, 4), Bgra(5, 6, 7, 8), Bgra(9, 10, 11, 12)});
    source.SetRow(1, {Bgra(13, 14, 15, 16), Bgra(17, 18, 19, 20), Bgra(21, 22, 23, 24)});
    TestBitmap dest(4, 3);
    dest.Fill(kSentinel);
    // The 2 x 2 block from source column 1 lands at destination (1, 1), and the border keeps the
    // sentinel.
    EXPECT_EQ(BitBlt(dest.Dc(), 1, 1, 2, 2, source.Dc(), 1, 0, SRCCOPY), 1);
    EXPECT_EQ(dest.Row(0), (std::vector<uint32_t>{kSentinel, kSentinel, kSentinel, kSentinel}));
    EXPECT_EQ(dest.Row(1), (std::vector<uint32_t>{kSentinel, Bgra(5, 6, 7, 8), Bgra(9, 10, 11, 12), kSentinel}));
    EXPECT_EQ(dest.Row(2), (std::vector<uint32_t>{kSentinel, Bgra(17, 18, 19, 20), Bgra(21, 22, 23, 24), kSentinel}));
}

TEST(GdiBitBlt, PixelsOutsideEitherBitmapAreLeftAlone)
{
    struct Case {
        const char* name;
        int32_t x, y, width, height, xSource, ySource;
        std::vector<uint32_t> row0, row1;
    };
    // The source holds a, b over c, d, and each case lists the two destination rows expected after
    // clipping.
    const uint32_t a = Bgra(10, 0, 0, 255), b = Bgra(20, 0, 0, 255), c = Bgra(30, 0, 0, 255), d = Bgra(40, 0, 0, 255),
                   s = kSentinel;
    // Left of the destination, column -1 is cut, so b and d land in column 0. Beyond the
    // destination, only (2, 1) is inside, and it takes a. Above the source, row -1 has no pixels,
    // so source row 0 lands in destination row 1. Beyond the source, only d at (1, 1) exists, and
    // it lands at (0, 0). Every case still returns 1.
    const Case cases[] = {
        {"left of the destination", -1, 0, 2, 2, 0, 0, {b, s, s}, {d, s, s}},
        {"beyond the destination", 2, 1, 2, 2, 0, 0, {s, s, s}, {s, s, a}},
        {"above the source", 0, 0, 2, 2, 0, -1, {s, s, s}, {a, b, s}},
        {"beyond the source", 0, 0, 3, 2, 1, 1, {d, s, s}, {s, s, s}},
        {"far outside", -100000, 0, 2, 2, 0, 0, {s, s, s}, {s, s, s}},
        {"huge extent", 0, 0, INT32_MAX, INT32_MAX, 0, 0, {a, b, s}, {c, d, s}},
    };
    TestBitmap source(2, 2);
    source.SetRow(0, {a, b});
    source.SetRow(1, {c, d});
    for (const auto& cs : cases) {
        TestBitmap dest(3, 2);
        dest.Fill(kSentinel);
        EXPECT_EQ(BitBlt(dest.Dc(), cs.x, cs.y, cs.width, cs.height, source.Dc(), cs.xSource, cs.ySource, SRCCOPY), 1)
            << cs.name;
        EXPECT_EQ(dest.Row(0), cs.row0) << cs.name;
        EXPECT_EQ(dest.Row(1), cs.row1) << cs.name;
    }
}

TEST(GdiBitBlt, RasterOperationsCombineAllFourBytes)
{
    struct Case {
        const char* name;
        DWORD rop;
        uint32_t result;
    };
    // Both values have non-zero alpha bytes, F0 and 0F, so the expectations check that alpha is
    // combined like the colour bytes.
    const uint32_t source = 0xF0CC3300, dest = 0x0FAA5511;
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, source},
        {"SRCPAINT", SRCPAINT, source | dest},
        {"SRCAND", SRCAND, source & dest},
        {"SRCINVERT", SRCINVERT, source ^ dest},
    };
    for (const auto& c : cases) {
        TestBitmap from(1, 1), to(1, 1);
        from.At(0, 0) = source;
        to.At(0, 0) = dest;
        EXPECT_EQ(BitBlt(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, c.rop), 1) << c.name;
        EXPECT_EQ(to.At(0, 0), c.result) << c.name;
    }
    TestBitmap from(1, 1), to(1, 1);
    to.At(0, 0) = kSentinel;
    // An operation code other than the four above is refused.
    EXPECT_EQ(BitBlt(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 0x00BB0226), 0) << "unsupported operation";
    EXPECT_EQ(BitBlt(to.Dc(), 0, 0, -1, 1, from.Dc(), 0, 0, SRCCOPY), 0) << "mirroring is not supported";
    // A zero width does nothing and still succeeds, leaving the sentinel.
    EXPECT_EQ(BitBlt(to.Dc(), 0, 0, 0, 1, from.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(to.At(0, 0), kSentinel);
}

TEST(GdiBitBlt, BitmapsWithoutAlphaStayOpaque)
{
    TestBitmap colour(2, 1), device(2, 1, 24);
    colour.SetRow(0, {Bgra(1, 2, 3, 0), Bgra(4, 5, 6, 77)});
    // The 24-bit destination stores alpha 255 whatever the source alpha, here 0 and 77.
    EXPECT_EQ(BitBlt(device.Dc(), 0, 0, 2, 1, colour.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(device.Row(0), (std::vector<uint32_t>{Bgra(1, 2, 3, 255), Bgra(4, 5, 6, 255)}));
    // XOR with the same colours clears them, but alpha stays 255.
    EXPECT_EQ(BitBlt(device.Dc(), 0, 0, 2, 1, colour.Dc(), 0, 0, SRCINVERT), 1);
    EXPECT_EQ(device.Row(0), (std::vector<uint32_t>{Bgra(0, 0, 0, 255), Bgra(0, 0, 0, 255)}));
    device.SetRow(0, {Bgra(7, 8, 9, 255), Bgra(10, 11, 12, 255)});
    // Copying from the bitmap without alpha gives opaque pixels in the 32-bit one.
    EXPECT_EQ(BitBlt(colour.Dc(), 0, 0, 2, 1, device.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(colour.Row(0), (std::vector<uint32_t>{Bgra(7, 8, 9, 255), Bgra(10, 11, 12, 255)}));
}

TEST(GdiBitBlt, MonochromeSourcesPaintTheDestinationsTextAndBackgroundColours)
{
    // Black and white source pixels make a mask through the background colour.
    TestBitmap picture(3, 1);
    // The first and third pixels share a colour and differ only in alpha, 0 and 200.
    picture.SetRow(0, {Bgra(255, 0, 255, 0), Bgra(1, 2, 3, 0), Bgra(255, 0, 255, 200)});
    TestBitmap mask(3, 1, 1);
    SetBkColor(picture.Dc(), RGB(255, 0, 255));
    // Going to one bit per pixel, pixels matching the source's background colour become white and
    // the rest black, whatever their alpha.
    EXPECT_EQ(BitBlt(mask.Dc(), 0, 0, 3, 1, picture.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(mask.Row(0), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));

    TestBitmap dest(3, 1);
    SetTextColor(dest.Dc(), RGB(10, 20, 30));
    SetBkColor(dest.Dc(), RGB(200, 150, 100));
    SetTextColor(mask.Dc(), RGB(1, 1, 1));
    SetBkColor(mask.Dc(), RGB(2, 2, 2));
    // Going from one bit to colour uses the destination's colours, not the mask's. White takes the
    // background colour and black the text colour, with alpha 0 in this 32-bit bitmap.
    EXPECT_EQ(BitBlt(dest.Dc(), 0, 0, 3, 1, mask.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(dest.Row(0),
              (std::vector<uint32_t>{Bgra(200, 150, 100, 0), Bgra(10, 20, 30, 0), Bgra(200, 150, 100, 0)}));

    TestBitmap device(3, 1, 24);
    device.Fill(Bgra(0x0F, 0x0F, 0x0F, 255));
    SetTextColor(device.Dc(), RGB(0xF0, 0, 0));
    SetBkColor(device.Dc(), RGB(0, 0, 0xF0));
    // SRCPAINT ORs the expanded colours into the 0x0F grey, and the 24-bit bitmap keeps alpha 255.
    EXPECT_EQ(BitBlt(device.Dc(), 0, 0, 3, 1, mask.Dc(), 0, 0, SRCPAINT), 1);
    EXPECT_EQ(device.Row(0), (std::vector<uint32_t>{Bgra(0x0F, 0x0F, 0xFF, 255), Bgra(0xFF, 0x0F, 0x0F, 255),
                                                    Bgra(0x0F, 0x0F, 0xFF, 255)}));
}

TEST(GdiBitBlt, SourceAndDestinationMayBeTheSameBitmap)
{
    TestBitmap bitmap(4, 1);
    bitmap.SetRow(0, {1, 2, 3, 4});
    // The copy moves three pixels one place right over themselves, and {1, 1, 2, 3} shows each
    // pixel was read before it was overwritten.
    EXPECT_EQ(BitBlt(bitmap.Dc(), 1, 0, 3, 1, bitmap.Dc(), 0, 0, SRCCOPY), 1);
    EXPECT_EQ(bitmap.Row(0), (std::vector<uint32_t>{1, 1, 2, 3}));
}

// ---- StretchBlt ----

TEST(GdiStretchBlt, TakesTheNearestSourcePixel)
{
    struct Case {
        const char* name;
        int32_t width, widthSource;
        std::vector<uint32_t> row;
    };
    // The expectations match sampling the source at each destination pixel's centre. For five over
    // three, x = 0 to 4 map to (x + 0.5) x 3 / 5 = 0.3, 0.9, 1.5, 2.1 and 2.7, whose whole parts
    // 0, 0, 1, 2, 2 pick 1, 1, 2, 3, 3.
    const Case cases[] = {
        {"double", 6, 3, {1, 1, 2, 2, 3, 3}},
        {"half", 2, 4, {2, 4}},
        {"third", 1, 3, {2}},
        {"two thirds", 2, 3, {1, 3}},
        {"five over three", 5, 3, {1, 1, 2, 3, 3}},
        {"same size", 3, 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Only the first widthSource of the four pixels are read, so 4 appears only in the half
        // case, which reads all four.
        TestBitmap source(4, 1);
        source.SetRow(0, {1, 2, 3, 4});
        TestBitmap dest(c.width, 2);
        dest.Fill(kSentinel);
        EXPECT_EQ(StretchBlt(dest.Dc(), 0, 0, c.width, 2, source.Dc(), 0, 0, c.widthSource, 1, SRCCOPY), 1) << c.name;
        EXPECT_EQ(dest.Row(0), c.row) << c.name;
        EXPECT_EQ(dest.Row(1), c.row) << c.name << ": one source row stretched over two";
    }
}

TEST(GdiStretchBlt, ClipsTheScaledRectangle)
{
    TestBitmap source(2, 2);
    source.SetRow(0, {1, 2});
    source.SetRow(1, {3, 4});
    TestBitmap dest(3, 3);
    dest.Fill(kSentinel);
    // Each source pixel becomes a 2 x 2 block starting at -1, so one column and one row of the
    // first pixel's block are visible, along with two of the second's.
    EXPECT_EQ(StretchBlt(dest.Dc(), -1, -1, 4, 4, source.Dc(), 0, 0, 2, 2, SRCCOPY), 1);
    EXPECT_EQ(dest.Row(0), (std::vector<uint32_t>{1, 2, 2}));
    EXPECT_EQ(dest.Row(1), (std::vector<uint32_t>{3, 4, 4}));
    EXPECT_EQ(dest.Row(2), (std::vector<uint32_t>{3, 4, 4}));

    // A source rectangle reaching past the picture reads nothing outside it.
    dest.Fill(kSentinel);
    // At the same scale, destination column 0 reads source column 1, while columns 1 and 2 would
    // read columns 2 and 3, which do not exist.
    EXPECT_EQ(StretchBlt(dest.Dc(), 0, 0, 3, 1, source.Dc(), 1, 0, 3, 1, SRCCOPY), 1);
    EXPECT_EQ(dest.Row(0), (std::vector<uint32_t>{2, kSentinel, kSentinel}));
    // A negative source width is refused.
    EXPECT_EQ(StretchBlt(dest.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, -2, 2, SRCCOPY), 0);
}

TEST(GdiStretchBlt, ScalesMonochromeMasksWithTheirColours)
{
    TestBitmap mask(2, 1, 1);
    mask.SetRow(0, {0xFF000000, 0xFFFFFFFF});
    TestBitmap dest(4, 1);
    SetTextColor(dest.Dc(), RGB(255, 255, 255));
    SetBkColor(dest.Dc(), RGB(0, 0, 0));
    dest.Fill(Bgra(1, 2, 3, 4));
    // Black mask pixels take the white text colour and white ones the black background. ORed in,
    // the first two destination pixels become white and the last two keep their colour, with alpha
    // 4 kept throughout.
    EXPECT_EQ(StretchBlt(dest.Dc(), 0, 0, 4, 1, mask.Dc(), 0, 0, 2, 1, SRCPAINT), 1);
    EXPECT_EQ(dest.Row(0), (std::vector<uint32_t>{Bgra(255, 255, 255, 4), Bgra(255, 255, 255, 4), Bgra(1, 2, 3, 4),
                                                  Bgra(1, 2, 3, 4)}));
}

} // namespace
