/*
 * Checks how TPicture decodes PNG, JPEG and BMP data into a TBitmap, how TImage makes a bitmap for
 * its canvas, and how ReadBitmapPixels copies a rectangle. Images are built in memory with Qt,
 * encoded, and either written into a temporary folder (passed as device paths) or handed to
 * LoadFromData. Pixels are compared through the bitmap's surface rows as 0xAARRGGBB words, and
 * failed loads must keep the previous picture.
 */
#include "platform/host/device_path.h"
#include "platform/lcl/bitmap_pixels.h"
#include "platform/lcl/image.h"
#include "platform/lcl/picture.h"
#include "platform/wince/gdi.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>

namespace {

// 3 x 2 with every kind of alpha: clear, partly transparent, opaque.
QImage AlphaPicture()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // The alphas 255, 128, 0, 1, 254 and 200 would all be changed by premultiplying, so a straight
    // copy can be checked exactly.
    const QRgb pixels[2][3] = {{qRgba(200, 100, 50, 255), qRgba(10, 20, 30, 128), qRgba(0, 0, 0, 0)},
                               {qRgba(255, 255, 255, 1), qRgba(1, 2, 3, 254), qRgba(90, 80, 70, 200)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, pixels[y][x]);
    return image;
}

QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 keeps the JPEG colours within the tolerance the tests allow.
    image.save(&buffer, format, 100);
    return bytes;
}

class PictureFiles : public testing::Test {
protected:
    // The device form of a file in the test's own folder.
    std::string Write(const std::string& name, const QByteArray& bytes)
    {
        const QString path = folder_.filePath(QString::fromStdString(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return DevicePathFromHost(path.toStdString());
    }
    // Names a path in the folder without creating the file.
    std::string Missing(const std::string& name)
    {
        return DevicePathFromHost(folder_.filePath(QString::fromStdString(name)).toStdString());
    }

    QTemporaryDir folder_;
};

uint16_t BitsOf(TBitmap& bitmap)
{
    BITMAP described{};
    // A zero return would mean the handle is not a bitmap GDI can describe.
    EXPECT_NE(GetObjectW(bitmap.Handle(), sizeof described, &described), 0);
    return described.bmBitsPixel;
}

TEST_F(PictureFiles, PngKeepsItsAlphaInA32BitBitmap)
{
    TPicture picture;
    picture.LoadFromFile(Write("sprite.png", Encode(AlphaPicture(), "png")));
    EXPECT_EQ(picture.Width(), 3);
    EXPECT_EQ(picture.Height(), 2);
    TBitmap& bitmap = picture.Bitmap();
    // Expects the second call to return the same bitmap, not a new one.
    EXPECT_EQ(&picture.Bitmap(), &bitmap) << "made once";
    EXPECT_EQ(BitsOf(bitmap), 32);
    const QImage expected = AlphaPicture();
    const GdiSurface surface = bitmap.Surface();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(surface.Row(y)[x], expected.pixel(x, y)) << x << "," << y << ": straight, not premultiplied";
}

TEST_F(PictureFiles, PicturesWithoutAlphaGiveOpaqueBitmapsOfFewerBits)
{
    struct Case {
        const char* name;
        const char* format;
    };
    // Mixed-case extensions are included, so the extension is expected to match regardless of
    // case.
    const Case cases[] = {{"plain.png", "png"}, {"About.jpg", "jpeg"}, {"photo.JPEG", "jpeg"}, {"old.bmp", "bmp"}};
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    for (const auto& c : cases) {
        TPicture picture;
        picture.LoadFromFile(Write(c.name, Encode(image, c.format)));
        ASSERT_EQ(picture.Width(), 8) << c.name;
        EXPECT_EQ(BitsOf(picture.Bitmap()), 24) << c.name;
        const uint32_t pixel = picture.Bitmap().Surface().Row(4)[4];
        // The alpha byte must be 0xFF; red and blue may drift by up to 3 from JPEG compression.
        EXPECT_EQ(pixel >> 24, 0xFFu) << c.name;
        EXPECT_NEAR(int((pixel >> 16) & 0xFF), 40, 3) << c.name;
        EXPECT_NEAR(int(pixel & 0xFF), 200, 3) << c.name;
    }
}

TEST_F(PictureFiles, AFailedLoadKeepsThePicture)
{
    const QByteArray png = Encode(AlphaPicture(), "png");
    const std::string good = Write("good.png", png);
    struct Case {
        const char* name;
        std::string path;
    };
    // Among these, a PNG named .jpg fails, which shows the decoder is chosen by extension and not
    // by content.
    const Case cases[] = {
        {"missing file", Missing("none.png")},
        {"unknown extension", Write("sprite.gif", png)},
        {"no extension", Write("sprite", png)},
        {"truncated", Write("cut.png", png.left(png.size() / 2))},
        {"the extension decides the decoder", Write("mislabelled.jpg", png)},
        {"empty file", Write("empty.png", QByteArray())},
    };
    for (const auto& c : cases) {
        TPicture picture;
        picture.LoadFromFile(good);
        // After each throw, the width 3 and first pixel of good.png must still be there.
        EXPECT_THROW(picture.LoadFromFile(c.path), EInvalidGraphic) << c.name;
        EXPECT_EQ(picture.Width(), 3) << c.name;
        EXPECT_EQ(picture.Bitmap().Surface().Row(0)[0], AlphaPicture().pixel(0, 0)) << c.name;
    }
}

TEST_F(PictureFiles, OversizedPicturesAreRefused)
{
    // A 20000-pixel-wide image is expected to be refused, leaving no graphic.
    QImage wide(20000, 1, QImage::Format_RGB32);
    wide.fill(0);
    TPicture picture;
    EXPECT_THROW(picture.LoadFromFile(Write("wide.png", Encode(wide, "png"))), EInvalidGraphic);
    EXPECT_FALSE(picture.HasGraphic());
}

TEST(Picture, LoadsFormDataAndClears)
{
    const QByteArray png = Encode(AlphaPicture(), "png");
    TPicture picture;
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_EQ(picture.Width(), 0);
    // The extension is accepted with or without the leading dot.
    picture.LoadFromData(png.constData(), size_t(png.size()), ".png");
    EXPECT_TRUE(picture.HasGraphic());
    EXPECT_EQ(picture.Height(), 2);
    // Ten bytes of a PNG are not enough to decode, and the 2-pixel height from before remains.
    EXPECT_THROW(picture.LoadFromData(png.constData(), 10, "png"), EInvalidGraphic);
    EXPECT_EQ(picture.Height(), 2);
    picture.Clear();
    EXPECT_FALSE(picture.HasGraphic());
    EXPECT_EQ(picture.Width(), 0);
    // Asking an empty picture for its bitmap creates an empty one, so HasGraphic is true
    // afterwards.
    EXPECT_EQ(picture.Bitmap().Width(), 0) << "an empty picture gives an empty bitmap";
    EXPECT_TRUE(picture.HasGraphic());
}

// ---- image control ----

TEST(Image, TheFirstCanvasRequestMakesABitmapOfTheControlsSize)
{
    TImage image;
    // No paint bitmap exists until the canvas is first asked for.
    EXPECT_EQ(image.PaintBitmap(), nullptr);
    image.SetBounds(0, 0, 7, 5);
    // Asking for the canvas makes a bitmap of the control's 7 x 5 size.
    TCanvas& canvas = image.Canvas();
    EXPECT_EQ(image.Picture().Width(), 7);
    EXPECT_EQ(image.Picture().Height(), 5);
    EXPECT_EQ(canvas.Handle(), image.Picture().Bitmap().Canvas().Handle());
    canvas.Brush.Color = RGBToColor(9, 8, 7);
    canvas.FillRect(0, 0, 7, 5);
    ASSERT_NE(image.PaintBitmap(), nullptr);
    // Row 4, index 6 is the bottom-right pixel: alpha 0xFF, then red 9, green 8, blue 7.
    EXPECT_EQ(image.PaintBitmap()->Surface().Row(4)[6], 0xFF090807u);

    image.SetBounds(0, 0, 9, 3);
    image.Canvas();
    // The existing bitmap is not resized when the bounds change; only after Clear does the next
    // canvas request use the new 9 x 3.
    EXPECT_EQ(image.Picture().Width(), 7) << "the bitmap keeps its size until the picture is cleared";
    image.Picture().Clear();
    image.Canvas();
    EXPECT_EQ(image.Picture().Width(), 9);
    EXPECT_EQ(image.Picture().Height(), 3);
}

TEST(Image, BoundsVisibilityAndAPicturesCanvas)
{
    TImage image;
    EXPECT_TRUE(image.Visible());
    EXPECT_FALSE(image.Stretch());
    image.SetVisible(false);
    image.SetStretch(true);
    // A negative width is stored as 0, as the check below expects.
    image.SetBounds(3, 4, -5, 6);
    EXPECT_FALSE(image.Visible());
    EXPECT_TRUE(image.Stretch());
    EXPECT_EQ(image.Left(), 3);
    EXPECT_EQ(image.Top(), 4);
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 6);

    const QByteArray png = Encode(AlphaPicture(), "png");
    image.Picture().LoadFromData(png.constData(), size_t(png.size()), "png");
    image.Canvas().Brush.Color = clWhite;
    image.Canvas().FillRect(2, 0, 3, 1);
    // Drawing on the canvas of a loaded picture draws on that picture, keeping its size of 3 even
    // though the control is 0 wide.
    EXPECT_EQ(image.Picture().Width(), 3) << "a loaded picture keeps its own size";
    EXPECT_EQ(image.PaintBitmap()->Surface().Row(0)[2], 0xFFFFFFFFu);
}

// ---- reading pixels ----

TEST(BitmapPixels, ReadsARectangleAndClearsWhatLiesOutside)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(3, 2);
    const GdiSurface surface = bitmap.Surface();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            surface.Row(y)[x] = uint32_t(0x11000000 * (y + 1) + x + 1);
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        std::vector<uint32_t> pixels;
    };
    const Case cases[] = {
        {"inside", 1, 0, 2, 2, {0x11000002, 0x11000003, 0x22000002, 0x22000003}},
        {"left and above", -1, -1, 2, 2, {0, 0, 0, 0x11000001}},
        {"right and below", 2, 1, 2, 2, {0x22000003, 0, 0, 0}},
        {"far away", 100, 100, 1, 1, {0}},
        {"empty", 0, 0, 0, 3, {}},
    };
    for (const auto& c : cases) {
        const auto pixels = ReadBitmapPixels(bitmap.Handle(), c.x, c.y, c.width, c.height);
        // An empty rectangle still returns a buffer rather than null.
        ASSERT_NE(pixels, nullptr) << c.name;
        EXPECT_EQ(std::vector<uint32_t>(pixels.get(), pixels.get() + c.pixels.size()), c.pixels) << c.name;
    }
    // A negative size, a rectangle too large to allocate, and a handle that is not a bitmap all
    // give null.
    EXPECT_EQ(ReadBitmapPixels(bitmap.Handle(), 0, 0, -1, 1), nullptr);
    EXPECT_EQ(ReadBitmapPixels(bitmap.Handle(), 0, 0, 1 << 20, 1 << 20), nullptr);
    int notABitmap = 0;
    EXPECT_EQ(ReadBitmapPixels(reinterpret_cast<HBITMAP>(&notABitmap), 0, 0, 1, 1), nullptr);
}

} // namespace
