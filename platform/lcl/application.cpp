#include "platform/lcl/forms.h"

#include "platform/lcl/qt_application.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

TApplication Application;

namespace {

int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(signalPipe[1], &byte, 1);
}

// A termination request from the session ends the message loop like closing
// the main window, so that the program's end routines put the device back.
void WatchTerminationSignals()
{
    static bool watching = false;
    if (watching || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    watching = true;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        Application.Terminate();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace

TApplication::~TApplication()
{
    FreeForms();
}

void TApplication::Initialize()
{
    EnsureQtApplication();
    QApplication::setQuitOnLastWindowClosed(false);
}

void TApplication::AddForm(std::unique_ptr<TCustomForm> form)
{
    TCustomForm* made = form.get();
    if (!mainForm_)
        mainForm_ = made;
    forms_.push_back(std::move(form));
    CallNotifyEvent(made->OnCreate, made);
}

void TApplication::Run()
{
    Initialize();
    WatchTerminationSignals();
    if (mainForm_ && !terminated_)
        mainForm_->Show();
    if (!mainForm_ || terminated_)
        return;
    running_ = true;
    QApplication::exec();
    running_ = false;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (running_)
        QCoreApplication::quit();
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
    std::fprintf(stderr, "%s: %s\n", title_.empty() ? "Error" : title_.c_str(),
                 error ? error->what() : "unknown error");
}

void TApplication::FreeForms()
{
    while (!forms_.empty()) {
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
        found->release(); // someone else frees it
        forms_.erase(found);
    }
}
