/*
 * Tests the premultiplied alpha copy and the masked, stretched alpha blit against reference
 * arithmetic written here. CreatePremultipliedAlphaBitmap is checked pixel by pixel against
 * Premultiplied, for when it declines to blend, and on rectangles that stick out of the picture.
 * AlphaStretchMaskBlt is checked for doing nothing at opacity 0, copying when nothing needs
 * blending, and blending premultiplied pixels with Over. Further cases cover the mask and its
 * scaling, source rectangles beyond the picture, and restoring the destination context.
 */
#include "app/alpha_blit.h"
#include "platform/wince/gdi.h"
#include "tests/platform/gdi_test_bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Fills destinations so that pixels a call must leave alone can be told apart from written ones.
constexpr uint32_t kSentinel = 0x5A5A5A5A;

// Index 0 is the lowest byte and index 3, read as alpha, the highest.
uint32_t Byte(uint32_t pixel, int index)
{
    return (pixel >> (8 * index)) & 0xFF;
}

// The premultiplied copy of one pixel under an opacity, as the blend sees it.
uint32_t Premultiplied(uint32_t pixel, uint32_t alpha)
{
    // Truncating integer division throughout, and a scaled alpha of 0 clears the colours too; for
    // example opacity 128 on an opaque red of 200 gives alpha 128 and red 25600 / 255 = 100.
    const uint32_t a = alpha * Byte(pixel, 3) / 255;
    if (a == 0)
        return 0;
    return Bgra(Byte(pixel, 2) * a / 255, Byte(pixel, 1) * a / 255, Byte(pixel, 0) * a / 255, a);
}

// Porter-Duff over: destination := source + destination x (255 - a) / 255.
uint32_t Over(uint32_t source, uint32_t dest)
{
    // Each of the four bytes, alpha included, gets the source byte plus the destination byte times
    // keep, rounded to nearest; with source alpha 255 keep is 0 and the source replaces the
    // destination.
    const double keep = (255.0 - Byte(source, 3)) / 255.0;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result |= uint32_t(Byte(source, i) + std::lround(Byte(dest, i) * keep)) << (8 * i);
    return result;
}

// Reads the copy's pixels through GetObjectW, expecting a 32 bits-per-pixel section with memory;
// it returns an empty vector when there is no memory, so the comparisons then fail.
std::vector<uint32_t> SectionPixels(HBITMAP section, size_t count)
{
    BITMAP described{};
    EXPECT_EQ(GetObjectW(section, sizeof described, &described), int32_t(sizeof described));
    EXPECT_EQ(described.bmBitsPixel, 32);
    EXPECT_NE(described.bmBits, nullptr);
    const auto* bits = static_cast<const uint32_t*>(described.bmBits);
    return bits ? std::vector<uint32_t>(bits, bits + count) : std::vector<uint32_t>();
}

// ---- CreatePremultipliedAlphaBitmap ----

TEST(CreatePremultipliedAlphaBitmap, ScalesAlphaAndPremultipliesWithTruncation)
{
    struct Case {
        const char* name;
        uint8_t alpha;
        uint32_t pixel;
        uint32_t copied;
    };
    // Alpha 100 on alpha 2 gives 200 / 255 = 0, so the whole pixel becomes 0; alpha 1 on an opaque
    // pixel keeps alpha 1 but every colour truncates to 0.
    const Case cases[] = {
        {"Alpha 128 on an opaque pixel", 128, Bgra(200, 100, 50, 255), Bgra(100, 50, 25, 128)},
        {"Alpha 255 on alpha 128", 255, Bgra(200, 100, 50, 128), Bgra(100, 50, 25, 128)},
        {"Alpha 100 on alpha 2", 100, Bgra(200, 100, 50, 2), 0},
        {"Alpha 1 on alpha 255", 1, Bgra(200, 100, 50, 255), Bgra(0, 0, 0, 1)},
        {"Alpha 255 keeps an opaque pixel", 255, Bgra(200, 100, 50, 255), Bgra(200, 100, 50, 255)},
        {"a clear pixel loses its colours", 255, Bgra(9, 9, 9, 0), 0},
    };
    for (const auto& c : cases) {
        // The second pixel is partly transparent, so every case is blended.
        TestBitmap picture(2, 1);
        picture.SetRow(0, {c.pixel, Bgra(40, 80, 120, 180)});
        // A non-null placeholder, so the test sees that the call replaces it.
        HBITMAP copy = reinterpret_cast<HBITMAP>(1);
        ASSERT_TRUE(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 0, 0, 2, 1, c.alpha, copy)) << c.name;
        EXPECT_EQ(SectionPixels(copy, 2),
                  (std::vector<uint32_t>{c.copied, Premultiplied(Bgra(40, 80, 120, 180), c.alpha)}))
            << c.name;
        EXPECT_EQ(picture.At(0, 0), c.pixel) << c.name << ": the picture itself is unchanged";
        EXPECT_EQ(DeleteObject(copy), 1);
    }
}

TEST(CreatePremultipliedAlphaBitmap, LongRowsFollowThePixelRuleEverywhere)
{
    // Mixes fully clear, barely visible, nearly opaque and opaque alphas across 13 columns;
    // colours vary with x and y, so each position is checked on its own.
    const uint32_t alphas[] = {255, 0, 128, 1, 2, 254, 200, 255, 255, 255, 255, 17, 64};
    const int32_t width = 13;
    TestBitmap picture(width, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < width; ++x)
            picture.At(x, y) = Bgra(uint32_t(x * 19 % 256), uint32_t(255 - x * 7), uint32_t(y * 100 + 3), alphas[x]);
    for (uint8_t alpha : {uint8_t(255), uint8_t(128), uint8_t(100), uint8_t(1)}) {
        HBITMAP copy = nullptr;
        ASSERT_TRUE(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 0, 0, width, 2, alpha, copy)) << int(alpha);
        const std::vector<uint32_t> copied = SectionPixels(copy, size_t(width) * 2);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < width; ++x)
                EXPECT_EQ(copied[size_t(y * width + x)], Premultiplied(picture.At(x, y), alpha))
                    << "Alpha " << int(alpha) << " at " << x << "," << y;
        DeleteObject(copy);
    }
}

TEST(CreatePremultipliedAlphaBitmap, BlendsOnlyWhatIsWorthBlending)
{
    struct Case {
        const char* name;
        uint8_t alpha;
        std::vector<uint32_t> alphas;
        bool blended;
    };
    // The cases show a blend only when the scaled alphas are neither all 255 nor all 0. For
    // example, opacity 1 scales 254 to 254 / 255 = 0 but 255 to 1, and opacity 254 on opaque
    // pixels gives 254.
    const Case cases[] = {
        {"all opaque", 255, {255, 255, 255}, false},
        {"all clear", 255, {0, 0}, false},
        {"clear and opaque", 255, {0, 255}, true},
        {"one partly transparent", 255, {255, 254, 255}, true},
        {"Alpha 1 without a fully opaque pixel", 1, {254, 128, 3}, false},
        {"Alpha 1 with a fully opaque pixel", 1, {254, 255}, true},
        {"Alpha 254 on opaque pixels", 254, {255, 255}, true},
        {"many opaque", 255, {255, 255, 255, 255, 255, 255, 255, 255, 255}, false},
        {"many opaque, one clear at the end", 255, {255, 255, 255, 255, 255, 255, 255, 255, 0}, true},
        {"many opaque, one clear at the start", 255, {0, 255, 255, 255, 255, 255, 255, 255, 255}, true},
        {"many clear, one partly at the start", 255, {9, 0, 0, 0, 0, 0, 0, 0, 0}, true},
        {"Alpha 1 on many that are not opaque", 1, {254, 254, 254, 254, 254, 254, 254, 254}, false},
    };
    for (const auto& c : cases) {
        TestBitmap picture(int32_t(c.alphas.size()), 1);
        for (size_t i = 0; i < c.alphas.size(); ++i)
            picture.At(int32_t(i), 0) = Bgra(7, 8, 9, c.alphas[i]);
        HBITMAP copy = reinterpret_cast<HBITMAP>(1);
        EXPECT_EQ(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 0, 0, picture.Width(), 1, c.alpha, copy), c.blended)
            << c.name;
        // When the call declines, the copy is also set to nullptr; DeleteObject then gets that
        // null handle.
        EXPECT_EQ(copy != nullptr, c.blended) << c.name;
        DeleteObject(copy);
    }
}

TEST(CreatePremultipliedAlphaBitmap, RectanglesPartlyOutsideThePictureReadClearPixels)
{
    TestBitmap picture(2, 2);
    picture.Fill(Bgra(10, 20, 30, 255));
    HBITMAP copy = nullptr;
    // Columns 1 and 2 of rows -1 and 0: only (1, 0) lies inside the 2 by 2 picture, and the three
    // outside positions read as clear zeros.
    ASSERT_TRUE(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 1, -1, 2, 2, 255, copy));
    EXPECT_EQ(SectionPixels(copy, 4), (std::vector<uint32_t>{0, 0, Bgra(10, 20, 30, 255), 0}));
    DeleteObject(copy);
    int notABitmap = 0;
    // A handle that is not a bitmap fails and still sets the copy to nullptr.
    EXPECT_FALSE(CreatePremultipliedAlphaBitmap(reinterpret_cast<HBITMAP>(&notABitmap), 0, 0, 1, 1, 255, copy));
    EXPECT_EQ(copy, nullptr);
    // Negative or zero sizes fail as well.
    EXPECT_FALSE(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 0, 0, -2, 2, 255, copy));
    EXPECT_FALSE(CreatePremultipliedAlphaBitmap(picture.Bitmap(), 0, 0, 0, 0, 255, copy));
}

// ---- AlphaStretchMaskBlt ----

TEST(AlphaStretchMaskBlt, AlphaZeroDrawsNothing)
{
    TestBitmap picture(2, 2), dest(2, 2);
    picture.Fill(Bgra(1, 2, 3, 128));
    dest.Fill(kSentinel);
    TestBitmap mask(2, 2, 1);
    mask.Unselect();
    // Checked once without a mask and once with one.
    for (HBITMAP m : {static_cast<HBITMAP>(nullptr), mask.Bitmap()}) {
        // The origin is set first, so the following read shows whether the failed call moved it.
        SetBrushOrgEx(dest.Dc(), 4, 4, nullptr);
        EXPECT_FALSE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, 2, 2, picture.Dc(), 0, 0, 2, 2, m, 0, 0, 0));
        EXPECT_EQ(dest.At(1, 1), kSentinel);
        POINT origin{};
        SetBrushOrgEx(dest.Dc(), 0, 0, &origin);
        // SetBrushOrgEx reports the previous origin through its last argument.
        EXPECT_EQ(origin.x, 4) << "not even the brush origin is touched";
    }
}

TEST(AlphaStretchMaskBlt, CopiesWhereThereIsNothingToBlend)
{
    struct Case {
        const char* name;
        uint16_t bits;
        std::vector<uint32_t> pixels; // 2 x 1
        uint8_t alpha;
        int32_t width;                  // of the destination rectangle, height 1
        std::vector<uint32_t> expected; // the destination row of 4
    };
    const uint32_t p = Bgra(200, 100, 50, 255), q = Bgra(1, 2, 3, 255), s = kSentinel;
    // Both have alpha below 255 but scale to 0 at opacity 1, so there is nothing to blend and they
    // are copied with their stored colours.
    const uint32_t u = Bgra(200, 100, 50, 254), v = Bgra(1, 2, 3, 17);
    // Stretching 2 columns to 4 doubles each; stretching 2 to 3 gives p once and q twice. A 24-bit
    // picture is copied whatever the opacity.
    const Case cases[] = {
        {"opaque picture, same size", 32, {p, q}, 255, 2, {p, q, s, s}},
        {"opaque picture, scaled", 32, {p, q}, 255, 4, {p, p, q, q}},
        {"scaled alpha 0 everywhere keeps the stored colours", 32, {u, v}, 1, 2, {u, v, s, s}},
        {"no alpha channel", 24, {p, q}, 128, 2, {p, q, s, s}},
        {"no alpha channel, scaled", 24, {p, q}, 1, 3, {p, q, q, s}},
    };
    for (const auto& c : cases) {
        TestBitmap picture(2, 1, c.bits);
        picture.SetRow(0, c.pixels);
        TestBitmap dest(4, 1);
        dest.Fill(kSentinel);
        EXPECT_TRUE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, c.width, 1, picture.Dc(), 0, 0, 2, 1, nullptr, 0, 0, c.alpha))
            << c.name;
        EXPECT_EQ(dest.Row(0), c.expected) << c.name;
    }
}

TEST(AlphaStretchMaskBlt, BlendsThePremultipliedSourceOverTheDestination)
{
    struct Case {
        const char* name;
        uint8_t alpha;
        int32_t width, height;
    };
    const Case cases[] = {{"same size", 255, 2, 2}, {"opacity 200", 200, 2, 2}, {"scaled up", 77, 4, 4}};
    // Covers opaque, half, clear and quarter alpha; the clear pixel premultiplies to 0, so Over
    // leaves the background there.
    const uint32_t pixels[2][2] = {{Bgra(255, 0, 0, 255), Bgra(0, 255, 0, 128)},
                                   {Bgra(10, 20, 30, 0), Bgra(99, 199, 250, 64)}};
    for (const auto& c : cases) {
        TestBitmap picture(2, 2);
        for (int y = 0; y < 2; ++y)
            picture.SetRow(y, {pixels[y][0], pixels[y][1]});
        TestBitmap dest(5, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                dest.At(x, y) = Bgra(uint32_t(40 * x), uint32_t(40 * y), 90, 255);
        EXPECT_TRUE(
            AlphaStretchMaskBlt(dest.Dc(), 1, 1, c.width, c.height, picture.Dc(), 0, 0, 2, 2, nullptr, 0, 0, c.alpha))
            << c.name;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const uint32_t background = Bgra(uint32_t(40 * x), uint32_t(40 * y), 90, 255);
                const bool inside = x >= 1 && x < 1 + c.width && y >= 1 && y < 1 + c.height;
                // Nearest source pixel: destination offset times 2 over the drawn size, so with
                // size 4, offsets 0 and 1 read source 0 and offsets 2 and 3 read source 1.
                const uint32_t source = inside ? pixels[(y - 1) * 2 / c.height][(x - 1) * 2 / c.width] : 0;
                EXPECT_EQ(dest.At(x, y), inside ? Over(Premultiplied(source, c.alpha), background) : background)
                    << c.name << " at " << x << "," << y;
            }
    }
}

TEST(AlphaStretchMaskBlt, LeavesTheDestinationContextAsItFoundIt)
{
    TestBitmap picture(2, 2), dest(2, 2), mask(2, 2, 1);
    picture.Fill(Bgra(1, 2, 3, 100));
    mask.Unselect();
    for (HBITMAP m : {static_cast<HBITMAP>(nullptr), mask.Bitmap()}) {
        // Text and background colours are set before the call; reading them back with SetTextColor
        // and SetBkColor, which return the previous value, shows the call left them as they were.
        SetTextColor(dest.Dc(), 0x123456);
        SetBkColor(dest.Dc(), 0x654321);
        SetBrushOrgEx(dest.Dc(), 3, 3, nullptr);
        EXPECT_TRUE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, 2, 2, picture.Dc(), 0, 0, 2, 2, m, 0, 0, 255));
        EXPECT_EQ(SetTextColor(dest.Dc(), 0), 0x123456u);
        EXPECT_EQ(SetBkColor(dest.Dc(), 0), 0x654321u);
        POINT origin{-1, -1};
        SetBrushOrgEx(dest.Dc(), 0, 0, &origin);
        EXPECT_EQ(origin.x, 0);
        EXPECT_EQ(origin.y, 0);
        // Each context still holds its own bitmap after the call.
        EXPECT_EQ(GetCurrentObject(dest.Dc(), OBJ_BITMAP), dest.Bitmap());
        EXPECT_EQ(GetCurrentObject(picture.Dc(), OBJ_BITMAP), picture.Bitmap());
        // Selecting the mask back into its own context only works if the call released it;
        // Unselect then readies it for the next round.
        EXPECT_NE(SelectObject(mask.Dc(), mask.Bitmap()), nullptr) << "the mask was let go";
        mask.Unselect();
    }
}

TEST(AlphaStretchMaskBlt, TheMaskKeepsTheDestinationWhereItIsWhite)
{
    // Mask columns: black, white, black; read at the source position.
    struct Case {
        const char* name;
        uint16_t bits;
        uint32_t pixel;
    };
    const Case cases[] = {{"copy", 24, Bgra(200, 100, 50, 255)}, {"blend", 32, Bgra(100, 50, 25, 128)}};
    for (const auto& c : cases) {
        TestBitmap picture(4, 1, c.bits);
        picture.Fill(c.pixel);
        TestBitmap mask(4, 1, 1);
        // 0xFFFFFFFF is white and 0xFF000000 black; the source starts at column 1, so columns 1 to
        // 3 are read, and the mask offsets of 9, 9 do not move that reading.
        mask.SetRow(0, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000});
        mask.Unselect();
        TestBitmap dest(4, 1);
        dest.SetRow(0, {Bgra(9, 9, 9, 255), Bgra(60, 70, 80, 255), Bgra(90, 91, 92, 255), Bgra(5, 6, 7, 255)});
        const std::vector<uint32_t> before = dest.Row(0);
        EXPECT_TRUE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, 3, 1, picture.Dc(), 1, 0, 3, 1, mask.Bitmap(), 9, 9, 255))
            << c.name;
        const uint32_t premultiplied = Premultiplied(c.pixel, 255);
        // A 24-bit picture is copied as it is where the mask is black, and a 32-bit one is
        // blended.
        const uint32_t drawn0 = c.bits == 32 ? Over(premultiplied, before[0]) : c.pixel;
        const uint32_t drawn2 = c.bits == 32 ? Over(premultiplied, before[2]) : c.pixel;
        // Column 3 lies outside the 3-wide destination rectangle and keeps its value.
        EXPECT_EQ(dest.Row(0), (std::vector<uint32_t>{drawn0, before[1], drawn2, before[3]})) << c.name;
    }
}

TEST(AlphaStretchMaskBlt, ScalesTheMaskWithTheSource)
{
    TestBitmap picture(2, 1);
    picture.SetRow(0, {Bgra(255, 0, 0, 128), Bgra(0, 0, 255, 128)});
    TestBitmap mask(2, 1, 1);
    mask.SetRow(0, {0xFF000000, 0xFFFFFFFF});
    mask.Unselect();
    TestBitmap dest(4, 2, 24);
    dest.Fill(Bgra(0, 100, 0, 255));
    // The 2 by 1 source and mask are stretched to 4 by 2: the black mask column draws the red
    // half, and the white one keeps the blue half off both rows.
    EXPECT_TRUE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, 4, 2, picture.Dc(), 0, 0, 2, 1, mask.Bitmap(), 0, 0, 255));
    const uint32_t background = Bgra(0, 100, 0, 255);
    const uint32_t red = Over(Premultiplied(Bgra(255, 0, 0, 128), 255), background);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(dest.Row(y), (std::vector<uint32_t>{red, red, background, background})) << y;
}

TEST(AlphaStretchMaskBlt, SourceRectanglesOutsideThePictureDrawOnlyThePicture)
{
    TestBitmap opaque(2, 2), blended(2, 2);
    opaque.Fill(Bgra(1, 1, 1, 255));
    blended.Fill(Bgra(64, 64, 64, 128));
    for (TestBitmap* picture : {&opaque, &blended}) {
        TestBitmap dest(4, 4, 24);
        dest.Fill(0xFF000000);
        // The source rectangle starts at -2, -2, so only the lower right quarter of the
        // destination maps onto the picture.
        EXPECT_TRUE(AlphaStretchMaskBlt(dest.Dc(), 0, 0, 4, 4, picture->Dc(), -2, -2, 4, 4, nullptr, 0, 0, 255));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Outside the picture nothing is drawn, not even clear pixels, so the black
                // background stays for the opaque and the blended picture alike.
                const bool fromPicture = x >= 2 && y >= 2;
                const uint32_t expected =
                    fromPicture ? (picture == &opaque ? Bgra(1, 1, 1, 255)
                                                      : Over(Premultiplied(Bgra(64, 64, 64, 128), 255), 0xFF000000))
                                : 0xFF000000;
                EXPECT_EQ(dest.At(x, y), expected) << x << "," << y;
            }
    }
}

} // namespace
