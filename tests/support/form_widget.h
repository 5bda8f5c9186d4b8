#pragma once
#include "platform/lcl/forms.h"

#include <QApplication>
#include <QWidget>

// The form's widget: the top-level widget that shows the form's caption.
inline QWidget* WidgetOf(const TCustomForm& form)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle().toStdString() == form.Caption())
            return widget;
    return nullptr;
}
