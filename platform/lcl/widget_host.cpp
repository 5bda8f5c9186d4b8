#include "platform/lcl/widget_host.h"

#include "platform/wince/window_api.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

TWidgetHost::TWidgetHost(QWidget& widget) : widget_(widget)
{
    handle_ = RegisterHostWindow(this);
}

TWidgetHost::~TWidgetHost()
{
    UnregisterHostWindow(handle_);
}

std::u16string TWidgetHost::ClassName() const
{
    return u"Window";
}

std::u16string TWidgetHost::WindowText() const
{
    return widget_.windowTitle().toStdU16String();
}

void TWidgetHost::SetWindowText(const std::u16string& text)
{
    widget_.setWindowTitle(QString::fromStdU16String(text));
}

bool TWidgetHost::IsVisible() const
{
    return widget_.isVisible();
}

bool TWidgetHost::IsActiveModal() const
{
    return QApplication::activeModalWidget() == &widget_;
}

void TWidgetHost::ShowCommand(int command)
{
    if (command == SW_HIDE)
        widget_.hide();
    else if (command == SW_SHOWNORMAL)
        widget_.showNormal();
    else
        widget_.show();
}

void TWidgetHost::BringToForeground()
{
    BringWidgetToFront(widget_);
}

void BringWidgetToFront(QWidget& widget)
{
    // The offscreen platform has no stacking order and warns about raising.
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!offscreen)
        widget.raise();
    widget.activateWindow();
    // It also keeps a hidden window as its focus window, so the same window
    // shown again would never be activated (and its program stay idle).
    if (offscreen && widget.isVisible() && QApplication::activeWindow() != &widget &&
        QGuiApplication::focusWindow() == widget.windowHandle())
        QApplication::setActiveWindow(&widget);
}
