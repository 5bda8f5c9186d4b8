#pragma once
#include "platform/lcl/forms.h"

#include <QApplication>
#include <QWidget>

// The form's widget: the top-level widget that shows the form's caption, a
// visible one before a hidden one.
inline QWidget* WidgetOf(const TCustomForm& form)
{
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle().toStdString() == form.Caption()) {
            if (widget->isVisible())
                return widget;
            hidden = hidden ? hidden : widget;
        }
    return hidden;
}
