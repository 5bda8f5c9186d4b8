#pragma once
#include "platform/wince/window_host.h"

class QWidget;

// A top-level widget of the class library as the window functions see it:
// window class "Window", its title as window text. While it lives it is
// registered, so other processes can find it.
class TWidgetHost final : public HostWindow {
public:
    explicit TWidgetHost(QWidget& widget);
    ~TWidgetHost() override;
    TWidgetHost(const TWidgetHost&) = delete;
    TWidgetHost& operator=(const TWidgetHost&) = delete;

    HWND Handle() const { return handle_; }

    std::u16string ClassName() const override;
    std::u16string WindowText() const override;
    void SetWindowText(const std::u16string& text) override;
    bool IsVisible() const override;
    bool IsActiveModal() const override;
    void ShowCommand(int command) override;
    void BringToForeground() override;

private:
    QWidget& widget_;
    HWND handle_ = 0;
};

// Shows Widget in front of the program's other windows and activates it.
void BringWidgetToFront(QWidget& widget);
