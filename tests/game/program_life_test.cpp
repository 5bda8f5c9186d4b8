/*
 * Runs the whole program inside the test process through RunProgram. The fixture copies the game's
 * song into a temporary program folder, points the program's path there and puts timers, clock and
 * wave devices under test control. RunProgram blocks in the message loop, so each test first
 * queues its checks with WhenRunning, and those checks then drive menus, ticks and the modal about
 * window from inside the loop. The loop can run only once per process, so a test skips itself if
 * Application.Terminated is already set. After RunProgram returns, the tests check what the
 * program's end left behind: the globals, the wave devices, the settings file and the display
 * orientation.
 */
#include "app/app.h"
#include "app/path_helpers.h"
#include "game/about_window.h"
#include "game/main_window.h"
#include "game/program.h"
#include "music/kernel_settings.h"
#include "platform/host/device_path.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/idle_timer.h"
#include "platform/lcl/program_path.h"
#include "platform/lcl/screen.h"
#include "platform/wince/display.h"
#include "platform/wince/registry_store.h"
#include "platform/wince/tick_count.h"
#include "platform/wince/waveform_test_backend.h"
#include "platform/wince/window_api.h"
#include "tests/support/auto_orientation.h"
#include "tests/support/device_folder.h"
#include "tests/support/form_widget.h"
#include "tests/support/menu_bar.h"
#include "tests/support/settle.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/window_text.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

void Choose(QWidget* window, const std::string& entry)
{
    // A missing entry is recorded as a failure rather than stopping the test, so the script keeps
    // going.
    EXPECT_TRUE(ChooseMenuEntry(window, entry)) << "no menu entry " << entry;
}

// Runs Script from the message loop once it has started. Whatever Script
// leaves running (a failed check returns early) ends with it.
void WhenRunning(std::function<void()> script)
{
    // The call is queued, so it runs only once the loop dispatches it. Settle lets pending work
    // finish first. Whether the about window is modal is noted before the script runs. That tells
    // the cleanup which loop the script ran in: the about window's, or the program's own.
    Application.QueueAsyncCall([script = std::move(script)] {
        Settle();
        TCustomForm* modal = frmAbout && frmAbout->InModalRun() ? frmAbout : nullptr;
        script();
        // If the about window is still in its modal run with no result, the script returned early.
        // Cancelling it unwinds that modal loop so the outer script can continue.
        if (modal && frmAbout == modal && modal->InModalRun() && modal->ModalResult() == mrNone) {
            ADD_FAILURE() << "the about window was left running";
            modal->SetModalResult(mrCancel);
        } else if (!modal && !Application.Terminated()) {
            ADD_FAILURE() << "the program was left running";
            Application.Terminate();
        }
    });
}

// The whole program in this process on the offscreen platform, in a program
// folder and on a device of the test's own, with timers, clock and audio
// devices driven by the test.
class ProgramLife : public testing::Test {
protected:
    ProgramLife()
    {
        std::filesystem::copy_file(std::string(ZANDROVEL_SOURCE_DIR) + "/resources/Sound.Music",
                                   folder.File("Sound.Music"));
        // The program's path is given in device form, so ExeName and the settings beside it lead
        // to the temporary folder.
        UseProgramExeName(DevicePathFromHost(folder.File("zandrovel")));
        UseManualTimers(true);
        UseManualClock(true);
        UseTestWaveBackend(true);
    }
    // The destructor switches the test drivers off in the reverse order the constructor switched
    // them on.
    ~ProgramLife() override
    {
        UseTestWaveBackend(false);
        UseManualClock(false);
        UseManualTimers(false);
        UseProgramExeName("");
    }

    TestDeviceFolder device;
    TTempFolder folder;
};

TEST_F(ProgramLife, StartPlayAboutAndCloseLeaveTheSettingsAndTheDeviceAsTheyShouldBe)
{
    // Once one test in the process ends the message loop it cannot run again, so later tests in
    // the same process skip.
    if (Application.Terminated())
        GTEST_SKIP() << "an earlier test in this process ended the message loop, which runs once a process";
    // A handheld held on its side, with auto-rotation on, and a settings file
    // with a rate of its own.
    ASSERT_TRUE(RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, DMDO_90));
    // The display starts at a 90-degree rotation with auto-rotation on. The end of the test checks
    // that both are put back.
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 1));
    WriteTextFile(folder.File("zandrovel.Ini"), "[Kernel]\nSampleRate=11025\n");
    // No window of this class and title exists yet. While the program runs, FindWindowW finds the
    // main window's handle, and at the end none again.
    ASSERT_EQ(FindWindowW(u"Window", u"zandrovel"), 0u) << "no other copy runs on this device";

    bool reachedTheEnd = false;
    // This script runs inside RunProgram's loop. Everything from the start checks to the Close
    // entry happens before RunProgram returns.
    WhenRunning([&] {
        // Start: the units started in order before the window was made.
        ASSERT_NE(App, nullptr);
        ASSERT_NE(frmMain, nullptr);
        EXPECT_EQ(HostPathFromDevice(ExeName), folder.File("zandrovel"));
        EXPECT_EQ(SampleRate, 11025) << "the engine's start read the settings beside the program";
        // FramesPerBuffer is derived from the rate read from the settings file, so it follows the
        // 11025 written above.
        EXPECT_EQ(FramesPerBuffer, 110);
        EXPECT_EQ(Application.Title(), "zandrovel");
        EXPECT_EQ(Application.MainForm(), frmMain);

        // The first activation.
        for (int i = 0; i < 20 && !frmMain->Active(); ++i)
            Application.ProcessMessages();
        ASSERT_TRUE(frmMain->Active());
        EXPECT_EQ(App->FormCount(), 1);
        EXPECT_EQ(App->TopForm(), frmMain);
        EXPECT_TRUE(App->AppActive());
        EXPECT_EQ(frmMain->Caption(), "zandrovel");
        EXPECT_EQ(Screen.Cursor(), crDefault);
        EXPECT_EQ(FindWindowW(u"Window", u"zandrovel"), frmMain->Handle()) << "a second copy would find it";
        // While the program is active, auto-rotation is off and the display is turned to DMDO_0.
        // The end restores 1 and DMDO_90.
        EXPECT_EQ(AutoOrientationNow(), 0u);
        EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_0);
        ASSERT_TRUE(frmMain->Timer.Enabled()) << "the first resize started the game";

        // Play.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(frmMain->Timer.Tick());
        EXPECT_EQ(frmMain->FTicks, 12);
        EXPECT_EQ(frmMain->FMusic->State, tsPlaying);

        // The about window: the game stands still and the song pauses.
        bool aboutRan = false;
        // This script is queued before Choose opens the about window. Choose then blocks in the
        // about window's modal loop, and the script runs there with frmAbout modal. Its cleanup
        // therefore ends the about window, not the program.
        WhenRunning([&] {
            aboutRan = true;
            ASSERT_NE(frmAbout, nullptr);
            EXPECT_TRUE(frmAbout->Visible());
            EXPECT_FALSE(frmMain->Active());
            EXPECT_EQ(App->TopForm(), frmAbout);
            const int32_t enemyX = frmMain->FEnemy1X;
            const int32_t shipY = frmMain->FShipY;
            // The timer still fires, but no step runs: FTicks stays at 12, the enemy and craft
            // stay put, and the song is paused.
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(frmMain->Timer.Tick()) << "the timer keeps ticking";
            EXPECT_EQ(frmMain->FMusic->State, tsPaused);
            EXPECT_EQ(frmMain->FTicks, 12) << "no step ran";
            EXPECT_EQ(frmMain->FEnemy1X, enemyX);
            EXPECT_EQ(frmMain->FShipY, shipY);
            // Ok ends the modal run, so the Choose call below returns and the outer script
            // continues.
            Choose(WidgetOf(*frmAbout), "Ok");
        });
        Choose(WidgetOf(*frmMain), "Menu/About ...");
        EXPECT_TRUE(aboutRan);
        Settle();

        // Back in the game: its text and handlers are back and it resumes.
        EXPECT_FALSE(frmAbout->Visible());
        EXPECT_EQ(App->FormCount(), 1);
        EXPECT_EQ(TextOf(frmMain->Handle()), u"zandrovel");
        EXPECT_TRUE(frmMain->Active());
        EXPECT_TRUE(App->AppActive());
        EXPECT_TRUE(static_cast<bool>(frmMain->OnActivate));
        EXPECT_TRUE(static_cast<bool>(frmMain->OnDeactivate));
        // The first tick after the about window closes runs step 13 and sets the song playing
        // again.
        ASSERT_TRUE(frmMain->Timer.Tick());
        EXPECT_EQ(frmMain->FTicks, 13);
        EXPECT_EQ(frmMain->FMusic->State, tsPlaying) << "the first step after it starts the song again";

        reachedTheEnd = true;
        // Close ends the loop, so the outer WhenRunning finds Application.Terminated set and adds
        // no failure.
        Choose(WidgetOf(*frmMain), "Menu/Close");
    });
    EXPECT_EQ(RunProgram(), 0);
    // If reachedTheEnd is false, an ASSERT in the script returned before Close.
    EXPECT_TRUE(reachedTheEnd);
    Settle();

    // The end: windows freed, App gone, the settings written, the device put back.
    EXPECT_EQ(App, nullptr);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(frmAbout, nullptr);
    EXPECT_EQ(TestWaveOpenDeviceCount(), 0u) << "the engine closed its devices";
    // The program wrote its kernel settings back beside itself. It kept the file's rate of 11025
    // and added the other keys with the values shown.
    EXPECT_EQ(ReadTextFile(folder.File("zandrovel.Ini")),
              "[Kernel]\nSampleRate=11025\nwoDevice=-1\nwiDevice=-1\nBitsPerSample=16\nChannels=2\nBufferCount=6\n");
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_90);
    EXPECT_EQ(FindWindowW(u"Window", u"zandrovel"), 0u);
}

TEST_F(ProgramLife, ATerminationSignalDuringTheAboutWindowEndsItAndThenTheProgramThroughItsEnd)
{
    if (Application.Terminated())
        GTEST_SKIP() << "an earlier test in this process ended the message loop, which runs once a process";
    ASSERT_TRUE(RegistryWriteInteger(HKEY_LOCAL_MACHINE, RotationKey, AngleValue, DMDO_90));
    ASSERT_TRUE(RegistryWriteInteger(HKEY_CURRENT_USER, MotionSensorKey, AutoOrientationValue, 1));

    // This stays empty if frmAbout is null once the modal run returns.
    std::optional<TModalResult> aboutResult;
    WhenRunning([&] {
        for (int i = 0; i < 20 && !frmMain->Active(); ++i)
            Application.ProcessMessages();
        ASSERT_TRUE(frmMain->Active());
        // The session's one request, while the about window runs.
        Application.QueueAsyncCall([] {
            Settle();
            ASSERT_TRUE(frmAbout && frmAbout->InModalRun());
            raise(SIGTERM);
        });
        // Should the loop go on after all, the test ends it.
        QTimer::singleShot(10000, [] {
            ADD_FAILURE() << "the program ran on after the signal";
            QCoreApplication::exit(1);
        });
        Choose(WidgetOf(*frmMain), "Menu/About ...");
        aboutResult = frmAbout ? std::optional<TModalResult>(frmAbout->ModalResult()) : std::nullopt;
    });
    EXPECT_EQ(RunProgram(), 0);
    // The signal ended the about window with mrCancel. The program then went through its own end:
    // RunProgram returned 0, the globals are null, and the settings file exists even though this
    // test never wrote one.
    EXPECT_EQ(aboutResult, mrCancel) << "the about window ended as if cancelled";
    EXPECT_EQ(App, nullptr);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder.File("zandrovel.Ini"))) << "the settings were written";
    EXPECT_EQ(AutoOrientationNow(), 1u);
    EXPECT_EQ(EmulatedDisplayOrientation(), DMDO_90);
}

} // namespace
