#include "platform/lcl/forms.h"

#include "platform/host/termination_signals.h"
#include "platform/lcl/qt_application.h"
#include "platform/lcl/widget_host.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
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
    host_ = std::make_unique<TWidgetHost>(*widget_);
    handle_ = host_->Handle();
    LiveForms().push_back(this);
}

TCustomForm::~TCustomForm()
{
    auto& forms = LiveForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    host_.reset();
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

int TCustomForm::Left() const
{
    return widget_->x();
}
int TCustomForm::Top() const
{
    return widget_->y();
}
int TCustomForm::Width() const
{
    return widget_->width();
}
int TCustomForm::Height() const
{
    return widget_->height();
}

void TCustomForm::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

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
    if (Application.Terminated()) {
        modalResult_ = mrCancel;
        return modalResult_;
    }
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
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel; // the loop was ended from outside
    widget->hide();
    widget->setWindowModality(Qt::NonModal);
    // The deactivation of the closing window arrives while its result is set.
    QCoreApplication::processEvents();
    return modalResult_;
}

void TCustomForm::Show()
{
    widget_->show();
    BringWidgetToFront(*widget_);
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
    const bool ends = Application.MainForm() == this;
    // Noted before the window goes: the deactivation's waits for a lock
    // count toward the end's limit too.
    if (ends)
        NoteTerminationRequest();
    widget_->hide();
    if (ends)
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
    case QEvent::Hide: CallNotifyEvent(OnHide, this); break;
    case QEvent::Resize: CallNotifyEvent(OnResize, this); break;
    case QEvent::Close:
        Close();
        event->ignore();
        return true;
    default: break;
    }
    return false;
}

void TCustomForm::EndModalRuns()
{
    const std::vector<TCustomForm*> forms = LiveForms();
    for (TCustomForm* form : forms)
        if (FormExists(form) && form->modalLoop_)
            form->SetModalResult(mrCancel);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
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
