#pragma once
#include "platform/lcl/canvas.h"
#include "platform/lcl/classes.h"
#include "platform/lcl/colors.h"
#include "platform/lcl/control.h"
#include "platform/lcl/controls.h"
#include "platform/lcl/menus.h"
#include "platform/lcl/modal_results.h"
#include "platform/wince/windows_types.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class TWidgetHost;
class QEventLoop;
class QWidget;

// Calls Event when assigned, on a copy (a handler may reassign itself). An
// exception that escapes it goes to Application.HandleException, as the
// message loop catches it and goes on.
void CallNotifyEvent(const TNotifyEvent& event, TObject* sender);

// A top-level window of the program, of window class "Window". Caption is
// the form's property; the window text starts as the caption and can be
// changed apart from it (SetWindowTextW). Showing a hidden form puts its
// caption back as its window text.
//
// Subclasses add controls and events through Widget() and WidgetEvent().
class TCustomForm : public TObject {
public:
    TCustomForm();
    ~TCustomForm() override;
    TCustomForm(const TCustomForm&) = delete;
    TCustomForm& operator=(const TCustomForm&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);

    HWND Handle() const { return handle_; }
    // True while the window system has this window active.
    bool Active() const;
    bool Visible() const;
    void SetVisible(bool visible);

    TModalResult ModalResult() const { return modalResult_; }
    // A non-zero result ends a modal run of this form.
    void SetModalResult(TModalResult result);
    // Shows the form and runs the message loop until its ModalResult is not
    // mrNone; hides it and returns that result. Closing the form any other way
    // gives mrCancel, and so does a terminated application, without showing
    // the form. Raises EInvalidOperation when the form runs modally already.
    TModalResult ShowModal();
    bool InModalRun() const { return modalLoop_ != nullptr; }

    // Shows the form and brings it to the front.
    void Show();
    void Hide();
    // Ends a modal run with mrCancel; otherwise hides the form, and closing
    // the main form ends the application's message loop.
    void Close();

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnResize;
    // Fired by Application.CreateForm once the form is made, and by
    // Application.FreeForms before it is freed.
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

protected:
    QWidget* Widget() const;
    // Every event of the window's widget comes here first; returning true
    // ends its handling.
    virtual bool WidgetEvent(QEvent* event);

private:
    friend class TApplication;
    friend class FormWidget;

    bool HandleEvent(QEvent* event);
    // Ends every form's modal run and every message box with mrCancel.
    static void EndModalRuns();

    std::string caption_;
    TModalResult modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    std::unique_ptr<QWidget> widget_;
    std::unique_ptr<TWidgetHost> host_;
    HWND handle_ = 0;
};

// A window with a client area of its own colour, an optional menu bar above
// it, pen (mouse or touch) events in client coordinates and a canvas that
// draws on the client area. Width and Height are the outer size, menu bar
// included. What the canvas draws reaches the screen whole at the window's
// next paint, never half drawn, and at the latest when the thread that drew
// it next sleeps (Sleep). Controls whose parent it is show over the client
// area, in the order they were given the form.
class TForm : public TCustomForm {
public:
    TForm();
    ~TForm() override;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TMainMenu* Menu() const { return menu_; }
    // The form does not own the menu; nullptr takes the menu bar away. A
    // menu that goes before the form must be taken away first.
    void SetMenu(TMainMenu* menu);

    int32_t ClientWidth() const;
    int32_t ClientHeight() const;
    // The client area's canvas. Asking for it schedules a paint.
    TCanvas& Canvas();

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    bool WidgetEvent(QEvent* event) override;

private:
    friend class TControl;
    struct TSurface;
    static void ShowDrawnForms();
    void LayOut();
    bool MouseEvent(QEvent* event);
    int32_t ClientTop() const;
    void Paint();
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void ControlChanged(TControl* control);

    TColor color_ = clWhite;
    TMainMenu* menu_ = nullptr;
    std::unique_ptr<QWidget> menuBar_;
    std::unique_ptr<TSurface> surface_;
    std::vector<TControl*> controls_;
};

// True while Form is a live form of this process.
bool FormExists(const TCustomForm* form);

// As when the user switches to another program: no window of the program
// stays active.
void DeactivateAllForms();

// The program's application object.
class TApplication : public TObject {
public:
    TApplication() = default;
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();

    // The title as the class library's 8-bit (UTF-8) string.
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    TCustomForm* MainForm() const { return mainForm_; }
    // True while one of the program's windows is active.
    bool Active() const { return active_; }

    // Fired with the application as Sender when the program becomes active
    // or inactive.
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Makes a form that the application owns and frees; the first becomes
    // the main form. Reference is filled before the form's OnCreate fires.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form and runs the message loop until the main form
    // closes or Terminate is called (also by SIGTERM, SIGINT or SIGHUP);
    // returns at once when the program was terminated before.
    void Run();
    // Ends every modal run (forms and message boxes, as if cancelled) and
    // the message loop; modal runs started later end at once. A request to
    // end, like a signal: the end's lock waits are bounded from the first.
    void Terminate();
    // Also true once a termination signal has come, before the message loop
    // has acted on it.
    bool Terminated() const;
    // Handles the messages that wait, then returns.
    void ProcessMessages();
    // Runs Call from the message loop once the present message is handled.
    void QueueAsyncCall(std::function<void()> call);
    void HandleException(const std::exception* error);

    // Fires each owned form's OnDestroy and frees it, the last made first.
    void FreeForms();

private:
    friend class TCustomForm;

    void AddForm(std::unique_ptr<TCustomForm> form);
    void FormActivated();
    void FormDeactivated();
    void FormDestroyed(TCustomForm* form);

    std::string title_;
    TCustomForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TCustomForm>> forms_;
    bool active_ = false;
    bool terminated_ = false;
    bool running_ = false;
};

extern TApplication Application;
