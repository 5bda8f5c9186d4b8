/*
 * Checks DrawImageAt, DrawImagePart and DrawImageStretched pixel by pixel. Each source picture is
 * a QImage saved as PNG into a temporary folder and loaded through TPicture. It is drawn onto a
 * back buffer filled with a position-dependent pattern, and every pixel is compared with a
 * reference blend computed by Expected. Pixels outside the target rectangle must keep the
 * background.
 */
#include "app/draw_image.h"
#include "platform/host/device_path.h"
#include "platform/lcl/bitmap.h"
#include "platform/lcl/image.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

// The picture is written as a real PNG file and read back through TPicture,
// so the whole road from the decoder to the blend is checked.
class DrawImage : public testing::Test {
protected:
    void Load(TImage& image, const QImage& pixels, const char* name)
    {
        // Qt writes the file under its host path, and the picture loads it through the matching
        // device path.
        const QString path = folder_.filePath(name);
        ASSERT_TRUE(pixels.save(path, "png"));
        image.Picture().LoadFromFile(DevicePathFromHost(path.toStdString()));
    }

    // A back buffer as the game makes it: an image control's canvas, filled
    // with a pattern so that every pixel's blend is different.
    TImage& Background(int32_t width, int32_t height)
    {
        back_.SetBounds(0, 0, width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                Pixel(x, y) = BackgroundPixel(x, y);
        return back_;
    }
    static uint32_t BackgroundPixel(int32_t x, int32_t y)
    {
        // Opaque, with red x*23 mod 256, green y*37 mod 256 and blue 0x55; for (3,2) that is
        // 0xFF454A55.
        return 0xFF000000u | uint32_t(x * 23 % 256) << 16 | uint32_t(y * 37 % 256) << 8 | 0x55;
    }
    uint32_t& Pixel(int32_t x, int32_t y)
    {
        back_.Canvas();
        return back_.Picture().Bitmap().Surface().Row(y)[x];
    }
    TCanvas& Canvas() { return back_.Canvas(); }

    QTemporaryDir folder_;
    TImage back_;
};

uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// Premultiplied source-over of a straight-alpha pixel under an opacity onto
// an opaque background.
uint32_t Expected(QRgb source, uint32_t opacity, uint32_t background)
{
    // Integer truncation: opacity 180 with alpha 128 gives 23040/255 = 90. A full 255 returns the
    // source with alpha forced opaque.
    const uint32_t a = opacity * uint32_t(qAlpha(source)) / 255;
    if (a == 255)
        return 0xFF000000u | source;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // The source channel is truncated and the background term rounded. For channel 200, a 90
        // and background 0x55, the result is 200*90/255 = 70 plus round(85*165/255) = 55, so 125.
        const uint32_t premultiplied = Channel(source, shift) * a / 255;
        result |= uint32_t(premultiplied + std::lround(Channel(background, shift) * (255.0 - a) / 255.0)) << shift;
    }
    return result;
}

QImage PartlyTransparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, 255 - y * 30 % 256, 90, (x * 67 + y * 31) % 256));
    return image;
}

TEST_F(DrawImage, APartlyTransparentPngBlendsOverTheBackground)
{
    const QImage pixels = PartlyTransparent(6, 5);
    TImage sprite;
    Load(sprite, pixels, "sprite.png");
    for (uint32_t opacity : {255u, 180u, 50u}) {
        TImage& back = Background(10, 8);
        EXPECT_TRUE(DrawImageAt(sprite, Canvas(), 3, 2, uint8_t(opacity)));
        for (int32_t y = 0; y < back.Height(); ++y)
            for (int32_t x = 0; x < back.Width(); ++x) {
                // A 6x5 sprite at (3,2) covers x 3 to 8 and y 2 to 6.
                const bool inside = x >= 3 && x < 9 && y >= 2 && y < 7;
                const uint32_t expected = inside ? Expected(pixels.pixel(x - 3, y - 2), opacity, BackgroundPixel(x, y))
                                                 : BackgroundPixel(x, y);
                ASSERT_EQ(Pixel(x, y), expected) << "opacity " << opacity << " at " << x << "," << y;
            }
    }
}

TEST_F(DrawImage, PartsAndStretchedPicturesScaleToTheNearestPixel)
{
    // A strip of two frames; the second frame is drawn at twice its size.
    QImage strip(2, 4, QImage::Format_ARGB32);
    // The second frame sits in rows 2 and 3 of the strip; rows 0 and 1 are opaque 9,9,9 filler.
    const QRgb frame1[2][2] = {{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 128)},
                               {qRgba(0, 0, 255, 0), qRgba(255, 255, 255, 64)}};
    strip.fill(qRgba(9, 9, 9, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            strip.setPixel(x, 2 + y, frame1[y][x]);
    TImage sprite;
    Load(sprite, strip, "strip.png");
    Background(6, 6);
    // The 2x2 part is drawn at 4x4, so each source pixel fills a 2x2 block, indexed by (y-1)/2 and
    // (x-1)/2.
    EXPECT_TRUE(DrawImagePart(sprite, 0, 2, 2, 2, Canvas(), 1, 1, 4, 4, 255));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 5;
            const uint32_t expected =
                inside ? Expected(frame1[(y - 1) / 2][(x - 1) / 2], 255, BackgroundPixel(x, y)) : BackgroundPixel(x, y);
            EXPECT_EQ(Pixel(x, y), expected) << x << "," << y;
        }

    Background(6, 6);
    // The whole 2x4 strip at 4x8 doubles it: (0,0) maps to filler, (3,5) maps to source (1,2),
    // which is frame1[0][1], and x 4 is outside.
    EXPECT_TRUE(DrawImageStretched(sprite, Canvas(), 0, 0, 4, 8, 255));
    EXPECT_EQ(Pixel(0, 0), 0xFF090909u) << "the whole strip, frame 0 on top";
    EXPECT_EQ(Pixel(3, 5), Expected(frame1[0][1], 255, BackgroundPixel(3, 5)));
    EXPECT_EQ(Pixel(4, 0), BackgroundPixel(4, 0));
}

TEST_F(DrawImage, OpaqueAndAlphaLessPicturesAreCopied)
{
    QImage opaque(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            opaque.setPixel(x, y, qRgb(x * 80, y * 100, 7));
    TImage withoutAlpha, fullyOpaque;
    Load(withoutAlpha, opaque, "plain.png");
    Load(fullyOpaque, opaque.convertToFormat(QImage::Format_ARGB32), "opaque.png");
    for (TImage* image : {&withoutAlpha, &fullyOpaque}) {
        // The alpha-less PNG must be copied as opaque at every opacity. The ARGB copy with all
        // alpha 255 is only checked at 255.
        for (uint8_t opacity : {uint8_t(255), uint8_t(128), uint8_t(1)}) {
            if (image == &fullyOpaque && opacity != 255)
                continue; // those blend
            Background(5, 4);
            EXPECT_TRUE(DrawImageAt(*image, Canvas(), 1, 1, opacity));
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 5; ++x) {
                    const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                    EXPECT_EQ(Pixel(x, y), inside ? 0xFF000000u | opaque.pixel(x - 1, y - 1) : BackgroundPixel(x, y))
                        << int(opacity) << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(DrawImage, OpacityZeroDrawsNothing)
{
    TImage sprite;
    Load(sprite, PartlyTransparent(3, 3), "sprite.png");
    Background(4, 4);
    // Opacity 0 returns false and leaves every pixel as it was.
    EXPECT_FALSE(DrawImageAt(sprite, Canvas(), 0, 0, 0));
    EXPECT_FALSE(DrawImageStretched(sprite, Canvas(), 0, 0, 4, 4, 0));
    EXPECT_FALSE(DrawImagePart(sprite, 0, 0, 3, 3, Canvas(), 0, 0, 4, 4, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(x, y), BackgroundPixel(x, y));
    EXPECT_TRUE(DrawImageStretched(sprite, Canvas(), 0, 0, 0, 0, 255)) << "a zero size draws nothing but is no failure";
}

TEST_F(DrawImage, TheBackBufferCopiesOntoA32BitWindowSurface)
{
    TImage& back = Background(7, 3);
    TBitmap window;
    window.SetPixelFormat(pf32bit);
    window.SetSize(7, 3);
    // The back buffer itself is the source, so the 32-bit target must end up holding the pattern
    // exactly.
    EXPECT_TRUE(DrawImageAt(back, window.Canvas(), 0, 0, 255));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(window.Surface().Row(y)[x], BackgroundPixel(x, y));
}

} // namespace
