/*
 * Tests AlphaBlend on small test bitmaps. It checks premultiplied per-pixel blending against a
 * reference formula, a wide row matched pixel by pixel, fixed results, constant alpha,
 * nearest-pixel scaling with clipping, and refused arguments. ExpectedOver is the reference for
 * the per-pixel case, and kPerPixel is the blend function most tests pass. Each test checks the
 * return value, 1 when blended and 0 when refused, as well as the destination pixels.
 */
#include "platform/wince/gdi.h"
#include "tests/platform/gdi_test_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Source-over with a constant alpha of 255 and per-pixel source alpha, so only the source's own
// alpha weights the destination.
constexpr BLENDFUNCTION kPerPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

uint32_t Byte(uint32_t pixel, int index)
{
    // Byte 3 is the alpha, as ExpectedOver uses it.
    return (pixel >> (8 * index)) & 0xFF;
}

// destination := source + destination x (255 - a) / 255, rounded, per channel.
uint32_t ExpectedOver(uint32_t source, uint32_t dest)
{
    // For Bgra(0, 0, 0, 1) over white, keep is 254 / 255, and each colour channel gives 0 + 255 x
    // 254 / 255 = 254.
    const double keep = (255.0 - Byte(source, 3)) / 255.0;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result |= uint32_t(std::min(255L, Byte(source, i) + std::lround(Byte(dest, i) * keep))) << (8 * i);
    return result;
}

TEST(GdiAlphaBlend, PremultipliedSourceOverTheDestination)
{
    // The sources cover fully transparent, fully opaque, alpha 1 and 254, and values near half.
    const uint32_t sources[] = {Bgra(100, 50, 25, 128), Bgra(0, 0, 0, 0),   Bgra(200, 100, 50, 255),
                                Bgra(0, 0, 0, 1),       Bgra(1, 1, 1, 254), Bgra(127, 0, 64, 127)};
    const uint32_t dests[] = {Bgra(200, 100, 50, 255), Bgra(0, 0, 0, 0), Bgra(255, 255, 255, 255),
                              Bgra(13, 200, 99, 128)};
    for (uint32_t source : sources) {
        for (uint32_t destPixel : dests) {
            // Fresh one-pixel bitmaps for each pair, so no earlier blend carries over.
            TestBitmap from(1, 1), to(1, 1);
            from.At(0, 0) = source;
            to.At(0, 0) = destPixel;
            EXPECT_EQ(AlphaBlend(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 1, 1, kPerPixel), 1);
            EXPECT_EQ(to.At(0, 0), ExpectedOver(source, destPixel))
                << std::hex << "source " << source << " over " << destPixel;
        }
    }
}

TEST(GdiAlphaBlend, WideRowsGiveTheSameResultsPixelByPixel)
{
    // Rows long enough for the four-pixel path and a remainder, with sources
    // whose colours exceed their alpha among them.
    const uint32_t sources[] = {Bgra(100, 50, 25, 128),  0,
                                Bgra(200, 100, 50, 255), Bgra(0, 0, 0, 1),
                                Bgra(255, 255, 255, 10), Bgra(1, 1, 1, 254),
                                Bgra(127, 0, 64, 127)};
    // 31 pixels: seven groups of four and three left over.
    const int32_t width = 4 * 7 + 3;
    TestBitmap from(width, 1), to(width, 1), expected(width, 1);
    for (int32_t x = 0; x < width; ++x) {
        // Sources repeat every seven pixels, so each one falls at a different place within the
        // groups of four.
        from.At(x, 0) = sources[x % 7];
        to.At(x, 0) =
            Bgra(uint32_t(x * 37 % 256), uint32_t(x * 91 % 256), uint32_t(255 - x * 5), uint32_t(x * 13 % 256));
        // The reference is computed before the blend changes to.
        expected.At(x, 0) = ExpectedOver(from.At(x, 0), to.At(x, 0));
    }
    EXPECT_EQ(AlphaBlend(to.Dc(), 0, 0, width, 1, from.Dc(), 0, 0, width, 1, kPerPixel), 1);
    EXPECT_EQ(to.Row(0), expected.Row(0));
}

TEST(GdiAlphaBlend, KnownResults)
{
    TestBitmap from(2, 1), to(2, 1);
    from.SetRow(0, {Bgra(100, 50, 25, 128), Bgra(255, 0, 0, 200)});
    to.SetRow(0, {Bgra(200, 100, 50, 255), Bgra(0, 255, 0, 255)});
    EXPECT_EQ(AlphaBlend(to.Dc(), 0, 0, 2, 1, from.Dc(), 0, 0, 2, 1, kPerPixel), 1);
    // 100 + 200 x 127 / 255 = 199.6; 255 + 0; 0 + 255 x 55 / 255 = 55.
    EXPECT_EQ(to.Row(0), (std::vector<uint32_t>{Bgra(200, 100, 50, 255), Bgra(255, 55, 0, 255)}));
}

TEST(GdiAlphaBlend, ConstantAlphaScalesTheSource)
{
    TestBitmap from(1, 1), to(1, 1);
    from.At(0, 0) = Bgra(200, 100, 50, 255);
    to.At(0, 0) = Bgra(0, 0, 0, 255);
    EXPECT_EQ(AlphaBlend(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 51, AC_SRC_ALPHA}),
              1);
    // Alpha 51 scales the source by 51 / 255 = 0.2, so 200, 100 and 50 become 40, 20 and 10 and
    // its alpha becomes 51. The black destination keeps 204 / 255 of its alpha, so the result
    // alpha is 51 + 204 = 255.
    EXPECT_EQ(to.At(0, 0), Bgra(40, 20, 10, 255));

    to.At(0, 0) = Bgra(100, 100, 100, 255);
    EXPECT_EQ(AlphaBlend(to.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 51, 0}), 1);
    // Each channel is 0.2 of the source plus 0.8 of the destination: 40 + 80 = 120, 20 + 80 = 100,
    // 10 + 80 = 90.
    EXPECT_EQ(to.At(0, 0), Bgra(120, 100, 90, 255)) << "without per-pixel alpha the constant mixes the two";
}

TEST(GdiAlphaBlend, ScalesToTheNearestPixelAndClipsTheDestination)
{
    TestBitmap from(2, 1);
    from.SetRow(0, {Bgra(255, 0, 0, 255), Bgra(0, 0, 0, 0)});
    TestBitmap to(3, 2, 24);
    to.Fill(Bgra(0, 0, 9, 255));
    // Four destination columns from two source pixels give two columns each. Columns -1 and 0 take
    // the opaque pixel, and 1 and 2 take the transparent one and keep the fill. Of the three rows
    // stretched from one, only the two that exist are written.
    EXPECT_EQ(AlphaBlend(to.Dc(), -1, 0, 4, 3, from.Dc(), 0, 0, 2, 1, kPerPixel), 1);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(to.Row(y), (std::vector<uint32_t>{Bgra(255, 0, 0, 255), Bgra(0, 0, 9, 255), Bgra(0, 0, 9, 255)}));
}

TEST(GdiAlphaBlend, RefusesWhatItCannotBlend)
{
    struct Case {
        const char* name;
        int32_t xSource, ySource, widthSource, heightSource;
        BLENDFUNCTION blend;
        bool deviceSource;
    };
    const Case cases[] = {
        {"source beyond the right edge", 1, 0, 2, 2, kPerPixel, false},
        {"source above the top", 0, -1, 2, 2, kPerPixel, false},
        {"negative extent", 0, 0, -1, 2, kPerPixel, false},
        {"another operation", 0, 0, 2, 2, BLENDFUNCTION{1, 0, 255, AC_SRC_ALPHA}, false},
        {"flags", 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 1, 255, AC_SRC_ALPHA}, false},
        {"alpha format 2", 0, 0, 2, 2, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 2}, false},
        {"per-pixel alpha from a bitmap without alpha", 0, 0, 2, 2, kPerPixel, true},
    };
    for (const auto& c : cases) {
        // A 24-bit source stands for a bitmap without alpha; only the last case uses one.
        TestBitmap from(2, 2, c.deviceSource ? 24 : 32);
        from.Fill(Bgra(9, 9, 9, 255));
        TestBitmap to(2, 2);
        // Each refused call must leave this fill untouched.
        to.Fill(0x5A5A5A5A);
        EXPECT_EQ(
            AlphaBlend(to.Dc(), 0, 0, 2, 2, from.Dc(), c.xSource, c.ySource, c.widthSource, c.heightSource, c.blend), 0)
            << c.name;
        EXPECT_EQ(to.At(0, 0), 0x5A5A5A5Au) << c.name;
    }
    TestBitmap from(1, 1), mono(1, 1, 1);
    // A one-bit destination is refused as well.
    EXPECT_EQ(AlphaBlend(mono.Dc(), 0, 0, 1, 1, from.Dc(), 0, 0, 1, 1, kPerPixel), 0);
}

} // namespace
