/*
 * Tests TApp against a simulated device: each fixture owns a fresh TestDeviceFolder, builds a
 * TApp, and reads the device journal to see which priority, display, registry and foreground
 * changes were made. A test takes JournalLength as a bookmark before the step it checks, then
 * passes it to Changes so that only later entries count. ModalTest drives ShowModalForm by
 * queueing async calls that run inside the modal loop. KilledRunTest leaves the device as a killed
 * run would, so later starts can be checked for how they put it back. The fixture destroys TApp
 * before clearing the global Application state.
 */
#include "app/app.h"
#include "app/device_settings.h"
#include "platform/host/device_state.h"
#include "platform/host/process_identity.h"
#include "platform/host/termination_signals.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/screen.h"
#include "platform/wince/display.h"
#include "platform/wince/registry_store.h"
#include "platform/wince/thread_priority.h"
#include "platform/wince/window_api.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/child_process.h"
#include "tests/support/device_folder.h"
#include "tests/support/folder_names.h"
#include "tests/support/settle.h"
#include "tests/support/system_call_failure.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/window_text.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The device changes journalled since the fixture began, as "subject value".
std::vector<std::string> Changes(const std::string& subject, size_t from = 0)
{
    // Keeps only the entries whose Subject matches, in journal order, starting at index from. With
    // from set to an earlier JournalLength, the result is just what happened after that bookmark.
    std::vector<std::string> changes;
    const auto journal = ReadDeviceJournal();
    for (size_t i = from; i < journal.size(); ++i)
        if (journal[i].Subject == subject)
            changes.push_back(journal[i].Value);
    return changes;
}

// Reads the whole journal each time. Its length serves as a bookmark for Changes.
size_t JournalLength()
{
    return ReadDeviceJournal().size();
}

class AppTest : public testing::Test {
protected:
    // The app goes first, so its exit-time restore runs while the forms still exist. OnActivate is
    // cleared because TApp installs one, and the cursor is reset because Create leaves the
    // hourglass.
    ~AppTest() override
    {
        app.reset();
        Application.OnActivate = nullptr;
        Application.FreeForms();
        Screen.SetCursor(crDefault);
        Settle();
    }

    // The angle is the wanted display angle that StartExitCase feeds through wantedAngle; the last
    // argument is the single-instance flag that a later test turns off.
    void Create(int32_t angle = 0) { app = std::make_unique<TApp>(u"zvtitle", 0, angle, true); }

    // The main window as the program makes it, shown and activated.
    TForm* StartMain()
    {
        // CreateForm makes this the Application's main form. Its handlers log "main+"/"main-", so
        // a test can count how often they run, whether alone or through TApp.
        TForm* main = nullptr;
        Application.CreateForm(main);
        main->SetCaption("Design caption");
        main->OnActivate = [this](TObject* s) { trace.push_back(s == Application.MainForm() ? "main+" : "?+"); };
        main->OnDeactivate = [this](TObject* s) { trace.push_back(s == Application.MainForm() ? "main-" : "?-"); };
        main->Show();
        Settle();
        return main;
    }

    // The device folder for this fixture; its File() paths are where restore.txt, registry.reg and
    // windows.lock live.
    TestDeviceFolder device;
    std::unique_ptr<TApp> app;
    std::vector<std::string> trace;
};

TEST_F(AppTest, CreatePreparesTheProgramAndForcesTheDevice)
{
    // The registry angle 2 is what TApp must save at start and put back at exit.
    ASSERT_TRUE(RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, 2));
    ApplyDisplayOrientation(1); // so that the game's 0 is a change
    Create(0);
    EXPECT_EQ(Application.Title(), "zvtitle");
    EXPECT_EQ(Screen.Cursor(), crHourGlass);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // This test never writes the saved 1, so it is what a fresh device folder holds for
    // AutoOrientation.
    EXPECT_EQ(app->SavedAutoOrientation(), 1);
    EXPECT_EQ(app->SavedAngle(), 2);
    EXPECT_EQ(AutoOrientationNow(), 0u);
    // "1" is the test's own ApplyDisplayOrientation and "0" is Create forcing the game's angle.
    EXPECT_EQ(Changes("display"), (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(app->FormCount(), 0);
    EXPECT_EQ(app->TopForm(), nullptr);
    EXPECT_FALSE(app->AppActive());
    EXPECT_TRUE(static_cast<bool>(Application.OnActivate));

    // Destroying TApp restores AutoOrientation 1 and puts the display back to the saved angle 2,
    // while only reading the registry angle.
    app.reset();
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_EQ(Changes("display"), (std::vector<std::string>{"1", "0", "2"}));
    EXPECT_EQ(RegistryReadValue(HKEY_LOCAL_MACHINE, RotationKey, AngleValue).Integer, 2u) << "never written";
}

struct StartExitCase {
    const char* name;
    // What the device holds at start; empty: missing; "text": a string value.
    const char* autoOrientation;
    const char* angle;
    int32_t wantedAngle;
    int32_t savedAutoOrientation;
    int32_t savedAngle;
    // Whether the display changes depends on the wanted angle against the registry angle, not on
    // the live display. Equal angles give no entries even though the display was just set to 1. An
    // angle that is missing or of another type gives only the start-time entry.
    std::vector<std::string> displayChanges; // at start, then at exit
    // nullopt means the value is still missing or still a string while the program runs, so TApp
    // did not force it.
    std::optional<uint32_t> autoOrientationWhileRunning;
};

void Place(HKEY root, const char* key, const char* name, const char* what)
{
    // The old value is deleted first, so an empty what leaves the value missing. For "-1", stol
    // gives -1, which the cast stores as 0xFFFFFFFF; the "saved -1 is a real value" case expects
    // it back as -1.
    RegistryDeleteValue(root, key, name);
    if (std::string(what) == "text")
        RegistryWriteString(root, key, name, "sideways");
    else if (*what)
        RegistryWriteInteger(root, key, name, static_cast<uint32_t>(std::stol(what)));
}

TEST_F(AppTest, StartAndExitFollowWhatTheDeviceHolds)
{
    // Each row gives the values placed, the wanted angle, what TApp must save, the display entries
    // logged from Create through exit, and AutoOrientation while running.
    const StartExitCase cases[] = {
        {"both present, angle equal", "1", "0", 0, 1, 0, {}, 0u},
        {"angle differs", "1", "4", 0, 1, 4, {"0", "4"}, 0u},
        {"wanted angle differs", "1", "0", 2, 1, 0, {"2", "0"}, 0u},
        {"auto orientation missing", "", "0", 0, -1, 0, {}, std::nullopt},
        {"auto orientation of another type", "text", "0", 0, -1, 0, {}, std::nullopt},
        {"saved -1 is a real value", "-1", "0", 0, -1, 0, {}, 0u},
        {"angle missing: no -1 reaches the display", "1", "", 0, 1, -1, {"0"}, 0u},
        {"angle of another type", "1", "text", 0, 1, -1, {"0"}, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate device folder for each case, so one case's values do not reach the next.
        TestDeviceFolder fresh;
        Place(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, c.autoOrientation);
        Place(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, c.angle);
        ApplyDisplayOrientation(1); // so that the game's 0 is a change
        // The registry file's bytes before the run; after exit they must match exactly, so forcing
        // and restoring leave deleted and string values as they were found.
        const std::string before = ReadDeviceFile(RegistryFileName()).value_or("");
        // Taken after the test's own display change, so that change is not counted.
        const size_t from = JournalLength();
        Create(c.wantedAngle);
        EXPECT_EQ(app->SavedAutoOrientation(), c.savedAutoOrientation);
        EXPECT_EQ(app->SavedAngle(), c.savedAngle);
        EXPECT_EQ(AutoOrientationNow(), c.autoOrientationWhileRunning);
        app.reset();
        EXPECT_EQ(Changes("display", from), c.displayChanges);
        EXPECT_EQ(ReadDeviceFile(RegistryFileName()).value_or(""), before) << "the registry is as it was";
    }
}

TEST_F(AppTest, AValueAppearingOnlyAtExitIsLeftAsItIs)
{
    // With the value missing, TApp saves -1. The value written while the program runs must survive
    // exit without being deleted or overwritten.
    RegistryDeleteValue(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue);
    Create();
    EXPECT_EQ(app->SavedAutoOrientation(), -1);
    RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 5);
    app.reset();
    EXPECT_EQ(AutoOrientationNow(), 5u);
}

TEST_F(AppTest, WithoutSingleInstanceNoWindowIsLookedUp)
{
    // A visible window already carries the title. With the single-instance flag off, construction
    // must still finish normally.
    TForm other;
    other.SetCaption("zvtitle");
    other.Show();
    app = std::make_unique<TApp>(u"zvtitle", 0, 0, false);
    EXPECT_EQ(Application.Title(), "zvtitle");
}

TEST_F(AppTest, FirstActivationStacksAndHooksTheMainWindow)
{
    Create();
    const size_t from = JournalLength();
    TForm* main = StartMain();
    // TApp's Application.OnActivate handler removes itself after the first activation.
    EXPECT_FALSE(static_cast<bool>(Application.OnActivate)) << "it runs once";
    EXPECT_EQ(main->Caption(), "zvtitle");
    EXPECT_EQ(TextOf(main->Handle()), u"zvtitle");
    ASSERT_EQ(app->FormCount(), 1);
    EXPECT_EQ(app->TopForm(), main);
    EXPECT_EQ(Screen.Cursor(), crDefault);
    EXPECT_TRUE(app->AppActive());
    // The start forced the device already; the priority is set again.
    EXPECT_EQ(Changes("priority", from), std::vector<std::string>{"2"});
    EXPECT_TRUE(Changes("display", from).empty());
    EXPECT_TRUE(Changes("registry", from).empty());
    // Its own handler runs through the stack: once from the first
    // activation and once for the window's own activation.
    EXPECT_EQ(trace, (std::vector<std::string>{"main+", "main+"}));
}

TEST_F(AppTest, ActivationWhileActiveOnlyCallsTheWindowsOwnHandler)
{
    Create();
    TForm* main = StartMain();
    trace.clear();
    const size_t from = JournalLength();
    // Called directly while the program is already active.
    main->OnActivate(main);
    EXPECT_EQ(trace, std::vector<std::string>{"main+"});
    EXPECT_EQ(JournalLength(), from) << "no priority, registry or display change";
}

TEST_F(AppTest, SwitchingToAnotherProgramDropsThePriorityAndComingBackRestoresIt)
{
    // These count only the events whose sender is the TApp itself: one activation in StartMain and
    // one on coming back.
    int activations = 0;
    int deactivations = 0;
    Create();
    app->SetOnActivate([&](TObject* s) { activations += s == app.get(); });
    app->SetOnDeactivate([&](TObject* s) { deactivations += s == app.get(); });
    TForm* main = StartMain();
    trace.clear();
    size_t from = JournalLength();
    // Simulates switching to another program: the priority drops, but the forced AutoOrientation
    // and display stay as they are.
    DeactivateAllForms();
    Settle();
    EXPECT_FALSE(app->AppActive());
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
    EXPECT_EQ(Changes("priority", from), std::vector<std::string>{"7"});
    EXPECT_TRUE(Changes("display", from).empty()) << "deactivation restores nothing";
    EXPECT_TRUE(Changes("registry", from).empty());

    // The device is changed while the program is away, so that coming back must force both again:
    // one registry write and one display entry.
    RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 1);
    ApplyDisplayOrientation(1);
    from = JournalLength();
    SetForegroundWindow(main->Handle());
    Settle();
    EXPECT_TRUE(app->AppActive());
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(AutoOrientationNow(), 0u) << "forced again";
    EXPECT_EQ(Changes("registry", from).size(), 1u);
    EXPECT_EQ(Changes("display", from), std::vector<std::string>{"0"});
    EXPECT_EQ(activations, 2);
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"main-", "main+"}));
}

class ModalTest : public AppTest {
protected:
    // The app and the stacked main window are ready, and about has its own handlers. The trace is
    // cleared, so each test sees only the modal run's events.
    void SetUp() override
    {
        Create();
        main = StartMain();
        about.SetCaption("About");
        about.OnActivate = [this](TObject* s) { trace.push_back(s == &about ? "about+" : "?+"); };
        about.OnDeactivate = [this](TObject* s) { trace.push_back(s == &about ? "about-" : "?-"); };
        trace.clear();
    }

    TForm* main = nullptr;
    // About is a member, so it lives for the whole test and is not made through CreateForm.
    TForm about;
};

TEST_F(ModalTest, ClosingWithOkKeepsTheProgramActive)
{
    const size_t from = JournalLength();
    // Queued before ShowModalForm so that it runs inside the modal loop while about is on top.
    // SetModalResult then ends that loop.
    Application.QueueAsyncCall([&] {
        Settle();
        EXPECT_EQ(app->FormCount(), 2);
        EXPECT_EQ(app->TopForm(), &about);
        EXPECT_EQ(about.Caption(), "zvtitle");
        // The native window text is emptied while Caption still reads the title, so the test
        // checks both.
        EXPECT_EQ(TextOf(main->Handle()), u"") << "the window below loses its text";
        EXPECT_EQ(main->Caption(), "zvtitle");
        EXPECT_FALSE(static_cast<bool>(main->OnActivate)) << "nor any handler";
        EXPECT_FALSE(static_cast<bool>(main->OnDeactivate));
        about.SetModalResult(mrOk);
    });
    EXPECT_EQ(app->ShowModalForm(&about), mrOk);
    Settle();

    EXPECT_EQ(app->FormCount(), 1);
    EXPECT_EQ(app->TopForm(), main);
    EXPECT_TRUE(app->AppActive());
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
    // Closing the modal window does not count as leaving the program: no priority entry is logged,
    // and one foreground entry shows the main window was brought back.
    EXPECT_TRUE(Changes("priority", from).empty());
    EXPECT_EQ(TextOf(main->Handle()), u"zvtitle");
    EXPECT_TRUE(main->Active()) << "in the foreground";
    EXPECT_EQ(Changes("foreground", from).size(), 1u);
    EXPECT_EQ(trace, (std::vector<std::string>{"about+", "about-", "main+"}));

    // Each window has its handlers back: the about window its own, the main one TApp's.
    trace.clear();
    about.OnActivate(&about);
    main->OnActivate(main);
    EXPECT_EQ(trace, (std::vector<std::string>{"about+", "main+"}));
}

TEST_F(ModalTest, SwitchingAwayDuringTheModalRunDeactivatesTheProgram)
{
    Application.QueueAsyncCall([&] {
        Settle();
        DeactivateAllForms();
        Settle();
        EXPECT_FALSE(app->AppActive());
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_IDLE);
        const size_t from = JournalLength();
        // Showing the modal window again counts as coming back. Only the priority is raised,
        // because the device stayed forced while away.
        about.Show();
        Settle();
        EXPECT_TRUE(app->AppActive());
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_ABOVE_NORMAL);
        EXPECT_EQ(Changes("priority", from), std::vector<std::string>{"2"});
        EXPECT_TRUE(Changes("display", from).empty()) << "the display is at 0 still";
        EXPECT_TRUE(Changes("registry", from).empty()) << "AutoOrientation is 0 still";
        // Closing without a modal result makes ShowModalForm return mrCancel.
        about.Close();
    });
    EXPECT_EQ(app->ShowModalForm(&about), mrCancel);
    EXPECT_EQ(trace, (std::vector<std::string>{"about+", "about-", "about+", "about-"}));
}

TEST_F(ModalTest, AnErrorInsideShowModalLeavesStackAndHandlersSound)
{
    // The about window already runs modally on its own, so its ShowModal
    // through the stack raises.
    bool raised = false;
    Application.QueueAsyncCall([&] {
        try {
            app->ShowModalForm(&about);
        } catch (const EInvalidOperation&) {
            raised = true;
        }
        about.SetModalResult(mrOk);
    });
    // The about window is run modally outside TApp, so the nested ShowModalForm through TApp must
    // raise without leaving about on the stack or its handlers swapped.
    about.ShowModal();
    EXPECT_TRUE(raised);
    EXPECT_EQ(app->FormCount(), 1);
    EXPECT_EQ(app->TopForm(), main);
    EXPECT_EQ(TextOf(main->Handle()), u"zvtitle");
    trace.clear();
    about.OnActivate(&about);
    main->OnActivate(main);
    EXPECT_EQ(trace, (std::vector<std::string>{"about+", "main+"}));
}

TEST_F(ModalTest, AFullStackRefusesTheSeventeenthWindowAndChangesNothing)
{
    std::vector<std::unique_ptr<TForm>> forms;
    // FormStackSize forms, one more than needed. With main at the bottom, the stack fills after
    // FormStackSize-1 nested levels, so forms.back() is the only form never shown and is the one
    // refused.
    for (int i = 0; i < FormStackSize; ++i)
        forms.push_back(std::make_unique<TForm>());
    bool refused = false;
    std::function<void(int)> open = [&](int depth) {
        // The stack is full, so the refusal must leave the count and the top form's handlers
        // untouched.
        if (app->FormCount() == FormStackSize) {
            try {
                app->ShowModalForm(forms.back().get());
            } catch (const EInvalidOperation&) {
                refused = true;
            }
            EXPECT_EQ(app->FormCount(), FormStackSize);
            EXPECT_TRUE(static_cast<bool>(app->TopForm()->OnActivate)) << "the top keeps TApp's handlers";
            return;
        }
        TForm* form = forms[depth].get();
        // Runs inside this level's modal loop: it opens the next level there, and once that
        // returns, it ends this level with mrOk.
        Application.QueueAsyncCall([&, form, depth] {
            open(depth + 1);
            form->SetModalResult(mrOk);
        });
        EXPECT_EQ(app->ShowModalForm(form), mrOk);
    };
    open(0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(app->FormCount(), 1);
    // Passing a form that is already on the stack, or a null form, is refused as well.
    EXPECT_THROW(app->ShowModalForm(main), EInvalidOperation) << "a window on the stack already";
    EXPECT_THROW(app->ShowModalForm(nullptr), EInvalidOperation);
}

TEST_F(AppTest, ShowModalFormOnAnEmptyStackRunsTheWindowAlone)
{
    // No StartMain, so the stack starts empty. The form still runs and is the top while it runs,
    // and the stack is empty again afterwards.
    Create();
    TForm lone;
    Application.QueueAsyncCall([&] {
        EXPECT_EQ(app->TopForm(), &lone);
        lone.SetModalResult(mrOk);
    });
    EXPECT_EQ(app->ShowModalForm(&lone), mrOk);
    EXPECT_EQ(app->FormCount(), 0);
    EXPECT_EQ(app->TopForm(), nullptr);
}

TEST_F(AppTest, NoEventReachesADestroyedApp)
{
    Create();
    TForm* main = StartMain();
    app.reset();
    trace.clear();
    DeactivateAllForms();
    main->Show();
    Settle();
    // A single "main-" and "main+" shows the window's own handlers are back, not run twice through
    // TApp.
    EXPECT_EQ(trace, (std::vector<std::string>{"main-", "main+"})) << "the window's own handlers again";

    // A handler handed out before the end does nothing after it.
    app = std::make_unique<TApp>(u"zvtitle", 0, 0, false);
    // A copy of TApp's handler, taken while the app lived; calling it after destruction must
    // journal nothing.
    const TNotifyEvent stale = Application.OnActivate;
    app.reset();
    const size_t from = JournalLength();
    stale(&Application);
    EXPECT_EQ(JournalLength(), from);
}

// ---- What a run that was killed left behind ----

std::set<std::string> Temporaries(const std::filesystem::path& folder)
{
    std::set<std::string> temporaries;
    for (const std::string& name : NamesIn(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            temporaries.insert(name);
    return temporaries;
}

class KilledRunTest : public AppTest {
protected:
    // A run that forced the device (AutoOrientation 1 to 0, display to 1) and was killed.
    void Kill()
    {
        // The killed run must find AutoOrientation 1 to force to 0.
        ASSERT_EQ(AutoOrientationNow(), 1u);
        // The child builds a TApp wanting angle 1 and is killed, so TApp's destructor never runs.
        // Only the parent's checks afterwards tell what was left.
        EXPECT_EXIT(
            {
                TApp killed(u"zvkilled", 0, 1, false);
                raise(SIGKILL);
            },
            testing::KilledBySignal(SIGKILL), "");
        ASSERT_EQ(AutoOrientationNow(), 0u) << "left forced";
        ASSERT_TRUE(std::filesystem::exists(device.File("restore.txt")));
    }
};

TEST_F(KilledRunTest, AValueThatCannotBeWrittenBackKeepsTheRecordAndTheDeviceAlone)
{
    Kill();
    const std::string registry = device.File("registry.reg");
    // Read-only registry: the start cannot write back the user's AutoOrientation.
    ASSERT_EQ(chmod(registry.c_str(), 0444), 0);
    const size_t from = JournalLength();
    Create();
    EXPECT_EQ(AutoOrientationNow(), 0u);
    // The display is put back to the game's 0, but AutoOrientation stays 0 and is not forced
    // again.
    EXPECT_EQ(Changes("display", from), std::vector<std::string>{"0"}) << "put back, and nothing forced again";
    app.reset();
    EXPECT_TRUE(std::filesystem::exists(device.File("restore.txt"))) << "kept for a start that can write";

    ASSERT_EQ(chmod(registry.c_str(), 0644), 0);
    Create();
    // With writing allowed again, the start first restores 1 from the record, then saves that 1 as
    // the user's value.
    EXPECT_EQ(app->SavedAutoOrientation(), 1) << "the user's value, put back first";
    app.reset();
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
}

// Once a process has ended, its id may be given to another: this one.
TEST_F(KilledRunTest, ARunWhoseIdNowNamesAnotherProcessIsPutBack)
{
    const ProcessIdentity self = CurrentProcessIdentity();
    // The record holds this process's Pid but a start time one less, so it names a process that is
    // not running, and the start treats the run as ended.
    WriteTextFile(device.File("restore.txt"), "AutoOrientation=1\nPid=" + std::to_string(self.Pid) +
                                                  "\nStarted=" + std::to_string(self.Started - 1) + "\n");
    RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 0);
    Create();
    app.reset();
    EXPECT_EQ(AutoOrientationNow(), 1u) << "no copy that runs holds the device";
    EXPECT_FALSE(std::filesystem::exists(device.File("restore.txt")));
}

// Runs killed as they were about to put a device file in place left their
// temporaries in the device folder and beside the registry a link leads to;
// the next start clears them.
TEST_F(KilledRunTest, WhatItWasWritingIsClearedByTheNextStart)
{
    // A child exit code distinct from 0 and from 128+SIGSYS, meaning the filter could not be
    // installed.
    constexpr int NoFilter = 2;
    const TTempFolder outside;
    const std::string registry = outside.File("registry.reg");
    ASSERT_TRUE(RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, 0));
    // The device's registry.reg becomes a link to a file outside the folder, so a registry write
    // puts its temporary beside the real file.
    std::filesystem::rename(device.File("registry.reg"), registry);
    std::filesystem::create_symlink(registry, device.File("registry.reg"));
    const auto killedWhile = [](const std::function<void()>& write) {
        // Each child installs KillAtRename and then runs write. An exit of 128+SIGSYS shows it
        // died at the rename, with the temporary already written.
        TChildProcess killed([&] {
            if (!KillAtRename())
                return NoFilter;
            write();
            return 0;
        });
        return killed.Wait(30000);
    };
    // The first child dies while writing its restore record; the second dies while writing the
    // registry angle.
    const auto recording = killedWhile([] { TApp killed(u"zvkilled", 0, 1, false); });
    if (recording == NoFilter)
        GTEST_SKIP() << "this kernel takes no seccomp filter";
    EXPECT_EQ(recording, 128 + SIGSYS);
    EXPECT_EQ(killedWhile([] { RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, 1); }), 128 + SIGSYS);
    ASSERT_EQ(Temporaries(device.Path()).size(), 1u) << "the record's";
    ASSERT_EQ(Temporaries(outside.Path()).size(), 1u) << "the registry's";

    Create();
    EXPECT_EQ(Temporaries(device.Path()), std::set<std::string>{});
    EXPECT_EQ(Temporaries(outside.Path()), std::set<std::string>{});
    // The killed write never reached the rename, so the angle is still the 0 written before.
    EXPECT_EQ(RegistryReadValue(HKEY_LOCAL_MACHINE, RotationKey, AngleValue).Integer, 0u);
}

TEST_F(AppTest, WithoutARecordOfWhatToPutBackTheDeviceIsNotForced)
{
    // A folder at the record's path, so no record can be written. TApp then must not force
    // anything, at start or on activation.
    ASSERT_TRUE(std::filesystem::create_directory(device.File("restore.txt")));
    const size_t from = JournalLength();
    Create(1);
    EXPECT_EQ(AutoOrientationNow(), 1u);
    StartMain();
    EXPECT_EQ(AutoOrientationNow(), 1u) << "nor on activation";
    app.reset();
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_EQ(Changes("display", from), std::vector<std::string>{});
    EXPECT_EQ(Changes("registry", from), std::vector<std::string>{});
}

// A copy waiting for the window lock that gets a termination signal ends
// without waiting on, and without touching the device.
TEST_F(AppTest, ATerminationSignalStopsTheWaitForTheWindowLock)
{
    // The test holds the window lock itself, so the child's single-instance TApp must wait for it.
    const int held = open(device.File("windows.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    EXPECT_EXIT(
        {
            // Far less than the lock's own limit: a copy that waits it out is killed.
            alarm(2);
            CatchTerminationSignals();
            raise(SIGTERM);
            bool untouched = false;
            {
                TApp app(u"zvtitle", 0, 1, true);
                untouched = AutoOrientationNow() == 1u && Changes("display").empty();
            }
            std::exit(untouched && AutoOrientationNow() == 1u ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Releases the lock after the child has ended.
    close(held);
}

} // namespace
