/*
 * Tests when drawing on a form's canvas reaches its window. A paint follows a Sleep on the thread
 * that drew, or comes with the window's next own paint, and only when something new was drawn.
 * PaintCount filters the window's events and counts its paints while passing them on. The manual
 * clock is turned on for the test and off again at its end.
 */
#include "platform/lcl/forms.h"
#include "platform/wince/tick_count.h"
#include "tests/support/device_folder.h"
#include "tests/support/form_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <thread>

namespace {

// Counts the paints that reach a form's window.
class PaintCount : public QObject {
public:
    // The destructor removes the filter, so copying is deleted to keep one registration per
    // object.
    explicit PaintCount(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    ~PaintCount() override { window_->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false passes the paint on to the window after it is counted.
        paints += watched == window_ && event->type() == QEvent::Paint;
        return false;
    }

private:
    QWidget* window_;
};

TEST(FormPaint, WhatTheCanvasDrewShowsBeforeItsThreadSleeps)
{
    TestDeviceFolder device;
    UseManualClock(true);
    TForm form;
    form.SetCaption("form paint test");
    form.SetBounds(10, 10, 120, 90);
    form.Show();
    QApplication::processEvents();
    // Counting starts after the first processEvents, so paints from showing the form are not
    // counted.
    PaintCount count(WidgetOf(form));

    Sleep(0);
    EXPECT_EQ(count.paints, 0) << "nothing drawn, nothing shown";

    form.Canvas().FillRect(0, 0, 20, 20);
    // The sleep runs on another thread, which has drawn nothing itself.
    std::thread([] { Sleep(5); }).join();
    EXPECT_EQ(count.paints, 0) << "another thread's sleep leaves the windows alone";
    Sleep(5);
    EXPECT_EQ(count.paints, 1);
    Sleep(5);
    EXPECT_EQ(count.paints, 1) << "shown once";
    QApplication::processEvents();
    EXPECT_EQ(count.paints, 1) << "the window's own paint finds nothing left to show";

    form.Canvas().FillRect(0, 0, 30, 30);
    QApplication::processEvents();
    EXPECT_EQ(count.paints, 2) << "drawing without a sleep shows at the next paint";
    Sleep(5);
    EXPECT_EQ(count.paints, 2);
    UseManualClock(false);
}

} // namespace
