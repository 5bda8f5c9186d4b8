#include "platform/lcl/forms.h"

#include "platform/lcl/qt_application.h"
#include "platform/wince/window_api.h"
#include "platform/wince/window_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QWidget>

#include <algorithm>

namespace {

// Never freed: forms may still go after the program's static objects.
std::vector<TCustomForm*>& LiveForms()
{
    static auto* forms = new std::vector<TCustomForm*>;
    return *forms;
}

// The offscreen platform has no stacking order and warns about raising.
void BringToFront(QWidget* widget)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->raise();
    widget->activateWindow();
}

} // namespace

// The form's widget hands every event to the form first.
class FormWidget final : public QWidget {
public:
    explicit FormWidget(TCustomForm& form) : form_(form) {}

protected:
    bool event(QEvent* event) override
    {
        // Qt cannot pass an exception on; the message loop reports it and goes on.
        try {
            if (form_.HandleEvent(event))
                return true;
        } catch (const std::exception& error) {
            Application.HandleException(&error);
            return true;
        }
        return QWidget::event(event);
    }

private:
    TCustomForm& form_;
};

// What the window functions see of a form.
class TCustomForm::Host final : public HostWindow {
public:
    explicit Host(TCustomForm& form) : form_(form) {}

    std::u16string ClassName() const override { return u"Window"; }
    std::u16string WindowText() const override { return form_.widget_->windowTitle().toStdU16String(); }
    void SetWindowText(const std::u16string& text) override
    {
        form_.widget_->setWindowTitle(QString::fromStdU16String(text));
    }
    bool IsVisible() const override { return form_.widget_->isVisible(); }
    void ShowCommand(int command) override
    {
        if (command == SW_HIDE)
            form_.widget_->hide();
        else if (command == SW_SHOWNORMAL)
            form_.widget_->showNormal();
        else
            form_.widget_->show();
    }
    void BringToForeground() override
    {
        BringToFront(form_.widget_.get());
    }

private:
    TCustomForm& form_;
};

void CallNotifyEvent(const TNotifyEvent& event, TObject* sender)
{
    if (!event)
        return;
    const TNotifyEvent handler = event;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        Application.HandleException(&error);
    } catch (...) {
        Application.HandleException(nullptr);
    }
}

TCustomForm::TCustomForm()
{
    EnsureQtApplication();
    widget_ = std::make_unique<FormWidget>(*this);
    host_ = std::make_unique<Host>(*this);
    handle_ = RegisterHostWindow(host_.get());
    LiveForms().push_back(this);
}

TCustomForm::~TCustomForm()
{
    auto& forms = LiveForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    UnregisterHostWindow(handle_);
    Application.FormDestroyed(this);
    if (modalLoop_)
        modalLoop_->quit();
    // The widget goes first, while the form can still take its last events.
    widget_.reset();
}

void TCustomForm::SetCaption(const std::string& caption)
{
    caption_ = caption;
    widget_->setWindowTitle(QString::fromUtf8(caption.c_str()));
}

int TCustomForm::Left() const { return widget_->x(); }
int TCustomForm::Top() const { return widget_->y(); }
int TCustomForm::Width() const { return widget_->width(); }
int TCustomForm::Height() const { return widget_->height(); }

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void TCustomForm::SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
void TCustomForm::SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
void TCustomForm::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TCustomForm::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

bool TCustomForm::Active() const
{
    return widget_->isActiveWindow();
}

bool TCustomForm::Visible() const
{
    return widget_->isVisible();
}

void TCustomForm::SetVisible(bool visible)
{
    if (visible)
        Show();
    else
        Hide();
}

void TCustomForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    if (modalLoop_ && result != mrNone)
        modalLoop_->quit();
}

TModalResult TCustomForm::ShowModal()
{
    if (modalLoop_)
        throw EInvalidOperation("The window \"" + caption_ + "\" runs modally already");
    modalResult_ = mrNone;
    QWidget* widget = widget_.get();
    widget->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    modalLoop_ = &loop;
    Show();
    // A handler of the showing may have set the result already.
    if (modalResult_ == mrNone)
        loop.exec();
    if (!FormExists(this))
        return mrCancel;
    modalLoop_ = nullptr;
    widget->hide();
    widget->setWindowModality(Qt::NonModal);
    // The deactivation of the closing window arrives while its result is set.
    QCoreApplication::processEvents();
    return modalResult_;
}

void TCustomForm::Show()
{
    widget_->show();
    BringToFront(widget_.get());
}

void TCustomForm::Hide()
{
    widget_->hide();
}

void TCustomForm::Close()
{
    if (modalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    widget_->hide();
    if (Application.MainForm() == this)
        Application.Terminate();
}

QWidget* TCustomForm::Widget() const
{
    return widget_.get();
}

bool TCustomForm::WidgetEvent(QEvent*)
{
    return false;
}

bool TCustomForm::HandleEvent(QEvent* event)
{
    if (WidgetEvent(event))
        return true;
    switch (event->type()) {
    case QEvent::WindowActivate:
        Application.FormActivated();
        CallNotifyEvent(OnActivate, this);
        break;
    case QEvent::WindowDeactivate:
        CallNotifyEvent(OnDeactivate, this);
        Application.FormDeactivated();
        break;
    case QEvent::Show:
        if (widget_->windowTitle() != QString::fromUtf8(caption_.c_str()))
            widget_->setWindowTitle(QString::fromUtf8(caption_.c_str()));
        CallNotifyEvent(OnShow, this);
        break;
    case QEvent::Hide:
        CallNotifyEvent(OnHide, this);
        break;
    case QEvent::Resize:
        CallNotifyEvent(OnResize, this);
        break;
    case QEvent::Close:
        Close();
        event->ignore();
        return true;
    default:
        break;
    }
    return false;
}

bool FormExists(const TCustomForm* form)
{
    const auto& forms = LiveForms();
    return form && std::find(forms.begin(), forms.end(), form) != forms.end();
}

void DeactivateAllForms()
{
    // A window that is no form takes the activation, as another program's
    // would, and goes; the window system then has no active window at all.
    static QWidget* otherProgram = nullptr;
    if (!otherProgram) {
        otherProgram = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        otherProgram->setGeometry(0, 0, 1, 1);
    }
    otherProgram->show();
    otherProgram->activateWindow();
    QCoreApplication::processEvents();
    otherProgram->hide();
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
}
