#include "tests/support/case_name.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

QString ResourceFile(const char* name)
{
    return QStringLiteral(ZANDROVEL_SOURCE_DIR "/resources/") + name;
}

struct PictureCase : NamedCase {
    int width;
    int height;
    int frames;
};

// The sizes and strips the game window's step draws from.
const PictureCase kPictures[] = {
    {{"imgCar.png"}, 104, 1900, 19}, {{"imgG.png"}, 32, 32, 1},    {{"imgEnemy1.png"}, 68, 200, 5},
    {{"imgEnemy2.png"}, 59, 64, 1},  {{"imgFire.png"}, 80, 80, 1}, {{"imgGameOver.png"}, 64, 128, 1},
};

QImage Load(const char* file)
{
    return QImage(ResourceFile(file));
}

int AlphaAt(const QImage& picture, int x, int y)
{
    return qAlpha(picture.pixel(x, y));
}

class Picture : public testing::TestWithParam<PictureCase> {};

TEST_P(Picture, HasItsSizeAndEightBitAlpha)
{
    const PictureCase& c = GetParam();
    const QImage picture = Load(c.name);
    ASSERT_FALSE(picture.isNull()) << c.name;
    EXPECT_EQ(picture.width(), c.width) << c.name;
    EXPECT_EQ(picture.height(), c.height) << c.name;
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32) << c.name << ": not 8-bit RGBA";
}

// A glow cut off at a frame's edge would show as a hard line, and the next frame's top would leak
// into a scaled draw.
TEST_P(Picture, EveryFrameHasAClearBorder)
{
    const PictureCase& c = GetParam();
    const QImage picture = Load(c.name);
    ASSERT_FALSE(picture.isNull()) << c.name;
    const int frameHeight = c.height / c.frames;
    for (int f = 0; f < c.frames; ++f) {
        const int top = f * frameHeight;
        const int bottom = top + frameHeight - 1;
        for (int x = 0; x < c.width; ++x) {
            ASSERT_EQ(AlphaAt(picture, x, top), 0) << c.name << " frame " << f << " top row x " << x;
            ASSERT_EQ(AlphaAt(picture, x, bottom), 0) << c.name << " frame " << f << " bottom row x " << x;
        }
        for (int y = top; y <= bottom; ++y) {
            ASSERT_EQ(AlphaAt(picture, 0, y), 0) << c.name << " frame " << f << " left column y " << y;
            ASSERT_EQ(AlphaAt(picture, c.width - 1, y), 0) << c.name << " frame " << f << " right column y " << y;
        }
    }
}

// Under a low constant opacity only fully opaque pixels keep some alpha; a frame without any would
// scale to all clear and be copied as an opaque box instead of blended.
TEST_P(Picture, EveryFrameHasAnOpaquePixel)
{
    const PictureCase& c = GetParam();
    const QImage picture = Load(c.name);
    ASSERT_FALSE(picture.isNull()) << c.name;
    const int frameHeight = c.height / c.frames;
    for (int f = 0; f < c.frames; ++f) {
        bool opaque = false;
        for (int y = f * frameHeight; y < (f + 1) * frameHeight && !opaque; ++y)
            for (int x = 0; x < c.width && !opaque; ++x)
                opaque = AlphaAt(picture, x, y) == 255;
        EXPECT_TRUE(opaque) << c.name << " frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Artwork, Picture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

// The craft flies towards the left of the window; its nose is the leftmost solid column.
std::optional<double> NoseRow(const QImage& strip, int frame)
{
    constexpr int kFrameHeight = 100;
    for (int x = 0; x < strip.width(); ++x) {
        int64_t rows = 0;
        int count = 0;
        for (int y = 0; y < kFrameHeight; ++y) {
            if (AlphaAt(strip, x, frame * kFrameHeight + y) == 255) {
                rows += y;
                ++count;
            }
        }
        if (count > 0)
            return double(rows) / count;
    }
    return std::nullopt;
}

// The step picks a lower frame the further the target lies above the craft, so the nose must
// climb towards frame 0 and sink towards the end of the strip.
TEST(Artwork, CraftNoseFollowsTheFrameNumber)
{
    const QImage strip = Load("imgCar.png");
    ASSERT_EQ(strip.height(), 1900);
    std::optional<double> previous;
    for (int frame = 0; frame < 19; ++frame) {
        const std::optional<double> row = NoseRow(strip, frame);
        ASSERT_TRUE(row) << "frame " << frame;
        if (previous) {
            EXPECT_GE(*row, *previous) << "frame " << frame;
        }
        previous = row;
    }
    EXPECT_LT(*NoseRow(strip, 0) + 8, *NoseRow(strip, 8));
    EXPECT_GT(*NoseRow(strip, 16), *NoseRow(strip, 8) + 8);
    EXPECT_NEAR(*NoseRow(strip, 8), 50, 3) << "the level frame points straight ahead";
}

TEST(Artwork, AboutPictureIsAWholeMultipleOfItsArea)
{
    const QImage picture = Load("About.jpg");
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.width() % 234, 0) << picture.width();
    const int factor = picture.width() / 234;
    EXPECT_GE(factor, 1);
    EXPECT_EQ(picture.height(), 344 * factor);
}

} // namespace
