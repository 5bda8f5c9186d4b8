/*
 * Tests a form's window with a main menu: how the menu bar changes the client size, where the
 * canvas surface sits in the shown window, and how mouse events map to client coordinates. The
 * fixture builds a one-item menu that tests attach with SetMenu, and Send delivers a synthetic
 * mouse event straight to the form's widget. The expected sizes show the bar taking 20 pixels, as
 * 557 - 537 and 100 - 80 give.
 */
#include "platform/lcl/bitmap_pixels.h"
#include "platform/lcl/forms.h"
#include "platform/wince/gdi.h"
#include "tests/support/device_folder.h"
#include "tests/support/form_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <string>
#include <vector>

namespace {

class FormWindow : public testing::Test {
protected:
    FormWindow()
    {
        root.SetCaption("Menu");
        item.SetCaption("Close");
        root.Add(&item);
        menu.Items().Add(&root);
        form.SetCaption("form window test");
    }
    // Detaches the menu before any member, the menu included, is destroyed.
    ~FormWindow() override { form.SetMenu(nullptr); }

    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QWidget* widget = WidgetOf(form);
        ASSERT_NE(widget, nullptr);
        // The global position is mapped from the widget's local point, and sendEvent delivers the
        // event synchronously, so handlers have run when Send returns.
        QMouseEvent event(type, QPointF(x, y), widget->mapToGlobal(QPointF(x, y)), button, held, keys);
        QApplication::sendEvent(widget, &event);
    }

    TestDeviceFolder device;
    TMainMenu menu;
    TMenuItem root, item;
    TForm form;
};

TEST_F(FormWindow, TheOuterSizeHoldsTheMenuBarAboveTheClientArea)
{
    form.SetBounds(301, 175, 343, 557);
    // Without a menu the client area takes the whole bounds.
    EXPECT_EQ(form.ClientWidth(), 343);
    EXPECT_EQ(form.ClientHeight(), 557);
    form.SetMenu(&menu);
    EXPECT_EQ(form.Width(), 343);
    EXPECT_EQ(form.Height(), 557);
    EXPECT_EQ(form.ClientHeight(), 537);
    form.SetMenu(nullptr);
    EXPECT_EQ(form.ClientHeight(), 557);
}

TEST_F(FormWindow, TheCanvasDrawsOnTheClientAreaThatTheWindowShows)
{
    form.SetMenu(&menu);
    form.SetColor(clBlack);
    form.SetBounds(0, 0, 120, 100);
    form.Show();
    Application.ProcessMessages();

    TCanvas& canvas = form.Canvas();
    const auto bitmap = static_cast<HBITMAP>(GetCurrentObject(canvas.Handle(), OBJ_BITMAP));
    BITMAP info{};
    ASSERT_NE(GetObjectW(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 120);
    // 80 is the 100-pixel height less the bar.
    EXPECT_EQ(info.bmHeight, 80);
    EXPECT_EQ(ReadBitmapPixels(bitmap, 5, 5, 1, 1)[0] & 0xFFFFFF, 0u) << "starts in the form's colour";

    // Colours here keep red in the low byte, so this red reads back from the QImage as 0xFF0000.
    canvas.Brush.Color = 0x0000FF; // red
    canvas.FillRect(10, 0, 20, 5);
    const QImage shown = WidgetOf(form)->grab().toImage();
    // The grab includes the bar, so client row y sits at MenuBarHeight + y in the image.
    EXPECT_EQ(shown.pixel(15, MenuBarHeight + 2) & 0xFFFFFF, 0xFF0000u) << "client y 2 is below the bar";
    EXPECT_EQ(shown.pixel(5, MenuBarHeight + 2) & 0xFFFFFF, 0u);
    EXPECT_NE(shown.pixel(15, MenuBarHeight - 2) & 0xFFFFFF, 0xFF0000u) << "the bar is not the client's";

    form.SetBounds(0, 0, 200, 150);
    Application.ProcessMessages();
    ASSERT_NE(GetObjectW(GetCurrentObject(form.Canvas().Handle(), OBJ_BITMAP), sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 200);
    EXPECT_EQ(info.bmHeight, 130) << "the surface follows the client size";
}

TEST_F(FormWindow, PenEventsCarryClientCoordinatesAndTheHeldButtons)
{
    form.SetMenu(&menu);
    form.SetBounds(0, 0, 200, 200);
    form.Show();
    Application.ProcessMessages();
    std::vector<std::string> trace;
    form.OnMouseDown = [&](TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        EXPECT_EQ(sender, &form);
        trace.push_back("down " + std::to_string(button) + " " + std::to_string(shift) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    };
    form.OnMouseMove = [&](TObject*, TShiftState shift, int32_t x, int32_t y) {
        trace.push_back("move " + std::to_string(shift) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    form.OnMouseUp = [&](TObject*, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        trace.push_back("up " + std::to_string(button) + " " + std::to_string(shift) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    };

    // Window y 30 becomes client y 10, moved up by the 20-pixel bar.
    Send(QEvent::MouseButtonPress, 10, 30, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, 11, 31, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseButtonRelease, 12, 32, Qt::LeftButton, Qt::NoButton);
    Send(QEvent::MouseMove, 13, 33, Qt::NoButton, Qt::NoButton);
    Send(QEvent::MouseButtonPress, 14, 34, Qt::RightButton, Qt::RightButton | Qt::MiddleButton);
    // The release reports the buttons still held after it, here only the middle one; window y 15
    // is client y -5.
    Send(QEvent::MouseButtonRelease, 15, 15, Qt::RightButton, Qt::MiddleButton);

    // Shift values are sums of flags: 9 = 1 + 8 gives ssShift 1 with ssLeft 8, and 48 = 16 + 32
    // with 32 alone for the middle button gives ssRight 16 and ssMiddle 32.
    const std::vector<std::string> expected = {
        "down 0 8 10,10", // ssLeft
        "move 9 11,11",   // ssShift + ssLeft
        "up 0 0 12,12",
        "move 0 13,13",    // moves without a button arrive too
        "down 1 48 14,14", // mbRight, ssRight + ssMiddle
        "up 1 32 15,-5",   // above the client area
    };
    EXPECT_EQ(trace, expected);
}

} // namespace
