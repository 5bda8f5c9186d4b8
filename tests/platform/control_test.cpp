/*
 * Checks that a control on a form is laid out and painted as expected: a client-aligned stretched
 * picture fills the client area inside its spacing and follows a resize, and an unstretched one
 * paints at its picture's own size. It also checks that hidden or parentless controls paint
 * nothing, and that a control and its form each survive the other being destroyed. The fixture
 * builds a white form with a one-item menu at fixed bounds. Each test loads a 2 x 2 four-colour
 * PNG into a TImage, parents it, shows the form, and samples pixels of the image Shown returns,
 * whose coordinates are client coordinates.
 */
#include "platform/lcl/forms.h"
#include "platform/lcl/image.h"
#include "tests/support/form_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A 2 x 2 picture: red, green over blue, yellow.
void LoadQuarters(TImage& image)
{
    // RGB32 pixels carry a full alpha byte, which is why the colour constants all start with FF
    // and compare equal to the grabbed pixels.
    QImage quarters(2, 2, QImage::Format_RGB32);
    quarters.setPixel(0, 0, kRed);
    quarters.setPixel(1, 0, kGreen);
    quarters.setPixel(0, 1, kBlue);
    quarters.setPixel(1, 1, kYellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    quarters.save(&buffer, "png");
    // The picture goes in as encoded PNG bytes: the length passed is the byte count of the PNG,
    // not the pixel count, and the extension string names the format.
    image.Picture().LoadFromData(png.constData(), size_t(png.size()), ".png");
}

class ControlOnForm : public testing::Test {
protected:
    ControlOnForm()
    {
        item.SetCaption("Ok");
        // The single item gives the form a non-empty menu, so the window has a menu bar that Shown
        // must crop away.
        menu.Items().Add(&item);
        form->SetCaption("control test form");
        form->SetMenu(&menu);
        form->SetColor(clWhite);
        // The first test expects a 350-high client area inside these 370 outer pixels, once the
        // menu bar is taken off.
        form->SetBounds(20, 20, 240, 370);
    }
    ~ControlOnForm() override
    {
        // A test may already have reset the form, hence the null check; otherwise the menu is
        // detached while the form still exists.
        if (form)
            form->SetMenu(nullptr);
    }

    // The client area as the window shows it.
    QImage Shown()
    {
        // Pending layout and paint messages are handled first, or the grab could show a state from
        // before the last change.
        Application.ProcessMessages();
        QWidget* widget = WidgetOf(*form);
        // An empty image makes a size assertion fail instead of dereferencing a form with no
        // widget.
        if (!widget)
            return {};
        // Cropping from MenuBarHeight down and to the client size puts the client origin at pixel
        // (0, 0), so sampled points match control bounds directly.
        return widget->grab().toImage().copy(0, MenuBarHeight, form->ClientWidth(), form->ClientHeight());
    }

    TMainMenu menu;
    TMenuItem item;
    // Held by pointer so a test can destroy the form while the image still lives.
    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    // Declared after the form, so at teardown it is destroyed before the form, unless a test has
    // reset the form already.
    TImage image;
};

TEST_F(ControlOnForm, AClientAlignedStretchedImageFillsTheClientAreaInsideItsBorder)
{
    image.SetAlign(alClient);
    // With 3 pixels of spacing on each side of a 240 x 350 client area, the image gets 240 - 6 =
    // 234 by 350 - 6 = 344 at (3, 3), as checked below.
    image.SetBorderSpacingAround(3);
    image.SetStretch(true);
    LoadQuarters(image);
    image.SetParent(form.get());
    form->Show();
    EXPECT_EQ(form->ClientHeight(), 350);
    EXPECT_EQ(image.Left(), 3);
    EXPECT_EQ(image.Top(), 3);
    EXPECT_EQ(image.Width(), 234);
    EXPECT_EQ(image.Height(), 344);

    const QImage shown = Shown();
    ASSERT_EQ(shown.size(), QSize(240, 350));
    // The image spans x 3..236 and y 3..346: the border points sit one pixel outside that range
    // (2, 237 and 347), and the corner points are the last pixels inside it. Each source pixel is
    // stretched over roughly 117 x 172 pixels.
    const struct {
        int x, y;
        QRgb colour;
    } points[] = {
        {0, 0, kWhite}, {2, 175, kWhite},  {237, 175, kWhite}, {120, 347, kWhite},  // the border
        {3, 3, kRed},   {236, 3, kGreen},  {3, 346, kBlue},    {236, 346, kYellow}, // the corners
        {40, 40, kRed}, {200, 40, kGreen}, {40, 300, kBlue},   {200, 300, kYellow},
    };
    for (const auto& point : points)
        EXPECT_EQ(shown.pixel(point.x, point.y), point.colour) << point.x << "," << point.y;

    // Outer bounds 100 x 120 leave a 100 x 100 client area, so the image is 94 x 94 from (3, 3).
    // Its last pixel is at 96, which shows yellow, and 97 is already border.
    form->SetBounds(20, 20, 100, 120);
    const QImage smaller = Shown();
    EXPECT_EQ(image.Width(), 94) << "the alignment follows the form";
    EXPECT_EQ(image.Height(), 94);
    EXPECT_EQ(smaller.pixel(96, 96), kYellow);
    EXPECT_EQ(smaller.pixel(97, 97), kWhite);
}

TEST_F(ControlOnForm, AnUnstretchedImageShowsAtItsOwnSizeAndAHiddenOneNotAtAll)
{
    LoadQuarters(image);
    // The bounds are 50 x 50, but without stretch only the 2 x 2 picture is painted, at (10, 20)
    // to (11, 21); the rest of the bounds shows the form's white.
    image.SetBounds(10, 20, 50, 50);
    image.SetParent(form.get());
    form->Show();
    QImage shown = Shown();
    EXPECT_EQ(shown.pixel(10, 20), kRed);
    EXPECT_EQ(shown.pixel(11, 21), kYellow);
    EXPECT_EQ(shown.pixel(12, 22), kWhite) << "no stretch beyond the picture";

    image.SetVisible(false);
    shown = Shown();
    EXPECT_EQ(shown.pixel(10, 20), kWhite);

    // Visible again, so the white seen next can only come from the missing parent, not from
    // hiding.
    image.SetVisible(true);
    image.SetParent(nullptr);
    shown = Shown();
    EXPECT_EQ(shown.pixel(10, 20), kWhite) << "a control without a parent shows nowhere";
}

TEST_F(ControlOnForm, WhicheverGoesFirstTheOtherLetsGo)
{
    {
        // Destroyed at the end of the block while still parented, so the form must drop it from
        // what it paints.
        TImage gone;
        LoadQuarters(gone);
        gone.SetBounds(0, 0, 2, 2);
        gone.SetParent(form.get());
        form->Show();
        EXPECT_EQ(Shown().pixel(0, 0), kRed);
    }
    EXPECT_EQ(Shown().pixel(0, 0), kWhite) << "the form paints no control that went";

    image.SetParent(form.get());
    form->SetMenu(nullptr);
    // The form goes while the image still names it as parent. The image's parent must become null,
    // and the calls after that must work without the form.
    form.reset();
    EXPECT_EQ(image.Parent(), nullptr);
    image.SetVisible(false);
    image.SetBounds(1, 2, 3, 4);
}

} // namespace
