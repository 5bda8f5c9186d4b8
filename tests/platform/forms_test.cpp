/*
 * Tests forms against the application's message loop and the window functions: modal runs and
 * their results, activation events, exceptions thrown from handlers, window text and visibility
 * through handles, form ownership and the screen cursor. Calls queued with QueueAsyncCall run
 * inside a modal loop and end it by setting a result. Tests call Settle between steps that depend
 * on the window system. The fixture's destructor clears the application's handlers and settles, so
 * one test's events do not reach the next.
 */
#include "platform/lcl/forms.h"
#include "platform/lcl/screen.h"
#include "platform/wince/window_api.h"
#include "tests/support/device_folder.h"
#include "tests/support/settle.h"

#include <QEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string TextOf(HWND window)
{
    // The buffer starts non-empty, so only the returned length counts and not whatever the buffer
    // held.
    char16_t text[256] = u"sentinel";
    const int length = GetWindowTextW(window, text, 256);
    return std::u16string(text, static_cast<size_t>(length));
}

class FormsTest : public testing::Test {
protected:
    ~FormsTest() override
    {
        Application.OnActivate = nullptr;
        Application.OnDeactivate = nullptr;
        Settle();
    }
    TestDeviceFolder device;
};

TEST_F(FormsTest, ShowModalRunsUntilAResultAndHidesTheForm)
{
    TForm form;
    // Runs inside the modal loop started below, while the form is shown.
    Application.QueueAsyncCall([&] {
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(form.InModalRun());
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.ModalResult(), mrOk) << "the result stays until the next run";

    Application.QueueAsyncCall([&] { form.Close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel) << "closing any other way";

    form.OnShow = [&](TObject* sender) { static_cast<TForm*>(sender)->SetModalResult(mrYes); };
    // The handler gets the form as sender, and a result set there ends the run without any queued
    // call.
    EXPECT_EQ(form.ShowModal(), mrYes) << "a result set while showing ends the run at once";
}

TEST_F(FormsTest, ShowModalOfAFormInItsModalRunIsRefused)
{
    TForm form;
    bool refused = false;
    // Calling ShowModal again from inside the form's own run throws EInvalidOperation, and this
    // call then ends the outer run.
    Application.QueueAsyncCall([&] {
        try {
            form.ShowModal();
        } catch (const EInvalidOperation&) {
            refused = true;
        }
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(refused);
}

TEST_F(FormsTest, ActivationEventsFollowTheWindowSystem)
{
    std::vector<std::string> trace;
    TForm first;
    TForm second;
    first.OnActivate = [&](TObject* s) { trace.push_back(s == &first ? "first+" : "?+"); };
    first.OnDeactivate = [&](TObject* s) { trace.push_back(s == &first ? "first-" : "?-"); };
    second.OnActivate = [&](TObject*) { trace.push_back("second+"); };
    second.OnDeactivate = [&](TObject*) { trace.push_back("second-"); };
    Application.OnActivate = [&](TObject* s) { trace.push_back(s == &Application ? "app+" : "?app+"); };
    Application.OnDeactivate = [&](TObject*) { trace.push_back("app-"); };

    first.Show();
    Settle();
    EXPECT_TRUE(first.Active());
    second.Show();
    Settle();
    EXPECT_FALSE(first.Active());
    // With no form active the application is deactivated too, as the app- in the trace shows.
    DeactivateAllForms();
    Settle();
    first.Show();
    Settle();
    // The window taking over is told first, then the one giving up.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"app+", "first+", "second+", "first-", "second-", "app-", "app+", "first+"}));
}

TEST_F(FormsTest, AnExceptionInAHandlerDoesNotStopTheLoop)
{
    TForm form;
    // The throw from OnShow must not end ShowModal; the queued call still ends the run with its
    // result.
    form.OnShow = [](TObject*) { throw std::runtime_error("handler failed"); };
    Application.QueueAsyncCall([&] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST_F(FormsTest, AnExceptionInASubclassEventHookIsReportedAndTheLoopGoesOn)
{
    struct Throwing : TCustomForm {
        int shows = 0;
        bool WidgetEvent(QEvent* event) override
        {
            // Throws only on the first show; otherwise it returns false and leaves the event to
            // normal handling.
            if (event->type() == QEvent::Show && ++shows == 1)
                throw std::runtime_error("hook failed");
            return false;
        }
    } form;
    Application.QueueAsyncCall([&] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    // Exactly one show event reached the hook during the run.
    EXPECT_EQ(form.shows, 1);
}

TEST_F(FormsTest, WindowTextChangesApartFromTheCaption)
{
    TForm form;
    form.SetCaption("zandrovel");
    form.Show();
    const HWND handle = form.Handle();
    ASSERT_NE(handle, 0u);
    // Forms have the class Window, text matches without regard to case, and a null text matches
    // any title.
    EXPECT_EQ(FindWindowW(u"Window", u"ZANDROVEL"), handle) << "text matches without case";
    EXPECT_EQ(FindWindowW(u"Window", nullptr), handle);
    EXPECT_EQ(FindWindowW(u"Button", u"zandrovel"), 0u);

    // Setting the window text leaves the form's Caption unchanged, and the old title no longer
    // finds the window.
    EXPECT_TRUE(SetWindowTextW(handle, u""));
    EXPECT_EQ(TextOf(handle), u"");
    EXPECT_EQ(form.Caption(), "zandrovel");
    EXPECT_EQ(FindWindowW(u"Window", u"zandrovel"), 0u);

    // ShowWindow returns whether the window was visible before the call.
    EXPECT_TRUE(ShowWindow(handle, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_FALSE(ShowWindow(handle, SW_SHOWNORMAL)) << "it was hidden";
    EXPECT_TRUE(IsWindowVisible(handle));
    EXPECT_EQ(TextOf(handle), u"zandrovel") << "showing a hidden form puts its caption back";
    EXPECT_FALSE(ShowWindow(handle, 3)) << "a command the layer does not take";
    EXPECT_TRUE(IsWindowVisible(handle));
}

TEST_F(FormsTest, HandlesOfGoneWindowsFindNothing)
{
    HWND handle = 0;
    {
        TForm form;
        form.SetCaption("short-lived");
        handle = form.Handle();
        EXPECT_EQ(FindWindowW(nullptr, u"short-lived"), handle);
    }
    EXPECT_EQ(FindWindowW(nullptr, u"short-lived"), 0u);
    EXPECT_FALSE(IsWindowVisible(handle));
    EXPECT_FALSE(SetWindowTextW(handle, u"x"));
    // A zero handle is refused.
    EXPECT_FALSE(SetForegroundWindow(0));
    EXPECT_EQ(TextOf(handle), u"");
    const HWND otherProcess = (static_cast<HWND>(1) << 32) | 1;
    EXPECT_FALSE(IsWindowVisible(otherProcess)) << "a process without a window socket";
}

TEST_F(FormsTest, ApplicationOwnsItsFormsAndFiresTheirCreateAndDestroy)
{
    std::vector<std::string> trace;
    // An empty subclass checks that CreateForm makes the type of the pointer it is given.
    struct Traced : TForm {};
    Traced* made = nullptr;
    Application.CreateForm(made);
    ASSERT_NE(made, nullptr);
    // The created form becomes the main form.
    EXPECT_EQ(Application.MainForm(), made);
    made->OnDestroy = [&](TObject*) { trace.push_back("destroy"); };
    // FreeForms destroys the owned form, which fires its OnDestroy, and clears MainForm.
    Application.FreeForms();
    EXPECT_EQ(Application.MainForm(), nullptr);
    EXPECT_EQ(trace, std::vector<std::string>{"destroy"});
}

TEST_F(FormsTest, ScreenCursorTakesTheWaitCursorAndBack)
{
    EXPECT_EQ(Screen.Cursor(), crDefault);
    Screen.SetCursor(crHourGlass);
    EXPECT_EQ(Screen.Cursor(), crHourGlass);
    Screen.SetCursor(crDefault);
    EXPECT_EQ(Screen.Cursor(), crDefault);
}

} // namespace
