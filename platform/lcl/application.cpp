/*
 * The global Application owns the forms and drives Qt's event loop. The first form added becomes
 * the main form. Run catches termination signals, initializes, shows the main form and stays in
 * exec until Terminate exits the loop. Terminate also ends modal runs so that nested loops unwind.
 * Forms report activation and destruction back, so the application can track whether any of its
 * windows is active and can drop forms that are freed elsewhere.
 */
#include "platform/lcl/forms.h"

#include "platform/host/error_report.h"
#include "platform/host/termination_signals.h"
#include "platform/lcl/qt_application.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

TApplication Application;

TApplication::~TApplication()
{
    FreeForms();
}

void TApplication::Initialize()
{
    EnsureQtApplication();
    // Closing the last window must not end the loop; only Terminate does.
    QApplication::setQuitOnLastWindowClosed(false);
    ServeTerminationSignals([] { Application.Terminate(); });
}

void TApplication::AddForm(std::unique_ptr<TCustomForm> form)
{
    TCustomForm* made = form.get();
    if (!mainForm_)
        mainForm_ = made;
    forms_.push_back(std::move(form));
    // OnCreate runs after the form is stored, so its handler already finds it listed and, for the
    // first form, set as the main form.
    CallNotifyEvent(made->OnCreate, made);
}

void TApplication::Run()
{
    CatchTerminationSignals();
    Initialize();
    // A termination requested before any form is shown ends Run at once.
    if (Terminated()) {
        terminated_ = true;
        return;
    }
    if (mainForm_)
        mainForm_->Show();
    // Showing the main form may terminate the application or destroy the form, and FormDestroyed
    // clears mainForm_, so both are checked again before entering the loop.
    if (!mainForm_ || Terminated())
        return;
    // Tells Terminate whether there is a running loop to exit.
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void TApplication::Terminate()
{
    NoteTerminationRequest();
    terminated_ = true;
    TCustomForm::EndModalRuns();
    // Not quit(): that asks the windows to close, and a modal one may refuse.
    if (running_)
        QCoreApplication::exit(0);
}

bool TApplication::Terminated() const
{
    return terminated_ || TerminationRequested();
}

void TApplication::ProcessMessages()
{
    EnsureQtApplication();
    QCoreApplication::processEvents();
}

void TApplication::QueueAsyncCall(std::function<void()> call)
{
    EnsureQtApplication();
    QTimer::singleShot(0, QCoreApplication::instance(), [call = std::move(call)] {
        try {
            call();
        } catch (const std::exception& error) {
            Application.HandleException(&error);
        }
    });
}

void TApplication::HandleException(const std::exception* error)
{
    ReportError(error ? error->what() : "unknown error");
}

void TApplication::FreeForms()
{
    while (!forms_.empty()) {
        // Forms are freed newest first. Each one leaves the list before its OnDestroy runs, so the
        // handler no longer finds it among the owned forms.
        std::unique_ptr<TCustomForm> form = std::move(forms_.back());
        forms_.pop_back();
        CallNotifyEvent(form->OnDestroy, form.get());
        form.reset();
    }
    mainForm_ = nullptr;
}

void TApplication::FormActivated()
{
    if (active_)
        return;
    active_ = true;
    CallNotifyEvent(OnActivate, this);
}

void TApplication::FormDeactivated()
{
    // Another window of the program may take over the activation at once.
    QTimer::singleShot(0, [this] {
        // The application counts as deactivated only when, after the queued turn, none of its
        // windows is active.
        if (active_ && !QApplication::activeWindow()) {
            active_ = false;
            CallNotifyEvent(OnDeactivate, this);
        }
    });
}

void TApplication::FormDestroyed(TCustomForm* form)
{
    FormDeactivated();
    if (mainForm_ == form)
        mainForm_ = nullptr;
    auto found = std::find_if(forms_.begin(), forms_.end(), [&](const auto& owned) { return owned.get() == form; });
    if (found != forms_.end()) {
        // Releasing before erasing keeps the vector from deleting a form that is already being
        // destroyed elsewhere.
        found->release(); // someone else frees it
        forms_.erase(found);
    }
}
