/*
 * Shows a non-default cursor by pushing one Qt override cursor and popping it before each change,
 * so this class never has more than one push on Qt's stack.
 */
#include "platform/lcl/screen.h"

#include "platform/lcl/qt_application.h"

#include <QApplication>
#include <QCursor>

TScreen Screen;

void TScreen::SetCursor(TCursor cursor)
{
    if (cursor == cursor_)
        return;
    EnsureQtApplication();
    if (cursor_ != crDefault)
        QApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QApplication::setOverrideCursor(cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
    cursor_ = cursor;
}
