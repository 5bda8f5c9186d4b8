/*
 * Drives the about window through the form layer on Qt, with its files placed in a temporary
 * program folder. The fixture points ExeName into that folder, creates App and a shown main
 * window, and waits for that window's first activation. Each test then calls ShowAbout, which
 * blocks in a modal run, and makes its checks from a call queued into that run. The checks cover
 * form properties, the menu entries shown, the text view, and pixels grabbed from the client area.
 * They also check that later shows reuse the window as it was left.
 */
#include "app/app.h"
#include "app/path_helpers.h"
#include "game/about_window.h"
#include "platform/host/device_path.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/picture.h"
#include "platform/lcl/screen.h"
#include "platform/wince/window_api.h"
#include "tests/support/case_name.h"
#include "tests/support/device_folder.h"
#include "tests/support/menu_bar.h"
#include "tests/support/settle.h"
#include "tests/support/string_lines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"
#include "tests/support/window_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

// Within what a JPEG of one flat colour gives back.
bool Near(QRgb shown, QRgb wanted)
{
    // Each channel may differ by up to 8, the slack allowed for JPEG loss on one flat colour.
    return std::abs(qRed(shown) - qRed(wanted)) <= 8 && std::abs(qGreen(shown) - qGreen(wanted)) <= 8 &&
           std::abs(qBlue(shown) - qBlue(wanted)) <= 8;
}

// The program's folder with App, a main window that had its first
// activation, and whichever of the about window's files a test puts there.
class AboutWindow : public testing::Test {
protected:
    AboutWindow()
    {
        savedExeName_ = ExeName;
        // The about window's picture and texts are looked for next to this program path, that is,
        // in the temporary folder.
        ExeName = DevicePathFromHost(folder.File("zandrovel"));
        App = new TApp(u"zandrovel", 0, 0, false);
        Application.CreateForm(main);
        main->SetCaption("Zandrovel");
        main->SetColor(clBlack);
        main->SetBounds(301, 175, 343, 557);
        main->Show();
        // Messages are processed up to 20 times, until App counts the main window as a form; SetUp
        // then requires that count to be 1.
        for (int i = 0; i < 20 && App->FormCount() == 0; ++i)
            Application.ProcessMessages();
    }

    ~AboutWindow() override
    {
        delete App;
        App = nullptr;
        Application.OnActivate = nullptr;
        // Frees every form made through Application, the about window among them. The next test's
        // SetUp requires frmAbout to be null again.
        Application.FreeForms();
        Screen.SetCursor(crDefault);
        Settle();
        // ExeName is put back last, so the next fixture saves the original program path again.
        ExeName = savedExeName_;
    }

    void SetUp() override
    {
        ASSERT_EQ(App->FormCount(), 1) << "the main window had its first activation";
        ASSERT_EQ(frmAbout, nullptr);
    }

    // The default size equals the picture control's 234 by 344, so Stretch does not scale the
    // image.
    void WritePicture(QRgb colour, int width = 234, int height = 344)
    {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(folder.File("About.jpg")), "jpg"));
    }
    void WriteFile(const std::string& name, const std::string& text) { WriteTextFile(folder.File(name), text); }
    void RemoveFile(const std::string& name) { std::filesystem::remove(folder.File(name)); }

    // Runs ShowAbout; WhileShown runs inside the modal run and must end it.
    void ShowAboutAnd(const std::function<void()>& whileShown)
    {
        // ShowAbout returns only when the modal run ends, so the checks are queued to run inside
        // that run. ran proves the queued call got its turn.
        bool ran = false;
        Application.QueueAsyncCall([&] {
            ran = true;
            Settle();
            whileShown();
            // If whileShown leaves the run going with no result, a failure is recorded and the run
            // is cancelled, so ShowAbout returns instead of blocking the test.
            if (frmAbout && frmAbout->InModalRun() && frmAbout->ModalResult() == mrNone) {
                ADD_FAILURE() << "the about window was left running";
                frmAbout->SetModalResult(mrCancel);
            }
        });
        ShowAbout();
        Settle();
        EXPECT_TRUE(ran) << "the about window ran modally";
    }

    // The about window's widget: the window with a text view.
    static QWidget* AboutWidget()
    {
        // The first top-level widget that holds a QPlainTextEdit is taken as the about window.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->findChild<QPlainTextEdit*>())
                return widget;
        return nullptr;
    }
    static QPlainTextEdit* View()
    {
        QWidget* widget = AboutWidget();
        return widget ? widget->findChild<QPlainTextEdit*>() : nullptr;
    }

    static std::vector<std::string> MenuShown() { return ::MenuShown(AboutWidget()); }
    static void Choose(const std::string& entry)
    {
        EXPECT_TRUE(ChooseMenuEntry(AboutWidget(), entry)) << "no menu entry " << entry;
    }

    // The client area as the window shows it.
    static QImage Client()
    {
        QWidget* widget = AboutWidget();
        if (!widget)
            return {};
        // Cuts off the MenuBarHeight rows at the top and keeps the form's client size, which is
        // 240 by 350 in these tests.
        return widget->grab().toImage().copy(0, MenuBarHeight, frmAbout->ClientWidth(), frmAbout->ClientHeight());
    }

    TestDeviceFolder device;
    TTempFolder folder;
    TForm* main = nullptr;

private:
    std::string savedExeName_;
};

TEST_F(AboutWindow, WithNoneOfItsFilesItIsAWhiteWindowWithOnlyOk)
{
    ShowAboutAnd([&] {
        ASSERT_NE(frmAbout, nullptr);
        EXPECT_TRUE(frmAbout->Visible());
        EXPECT_EQ(MenuShown(), std::vector<std::string>{"Ok"});
        const QImage client = Client();
        ASSERT_EQ(client.size(), QSize(240, 350));
        // Every seventh pixel in both directions is sampled, and all of them must be pure white.
        for (int y = 0; y < client.height(); y += 7)
            for (int x = 0; x < client.width(); x += 7)
                ASSERT_EQ(client.pixel(x, y), kWhite) << x << "," << y;
        EXPECT_FALSE(View()->isVisible());
        Choose("Ok");
    });
    // After Ok the window is hidden but kept. The main window is the only form and the top form
    // again.
    EXPECT_EQ(frmAbout->ModalResult(), mrOk);
    EXPECT_FALSE(frmAbout->Visible());
    EXPECT_EQ(App->FormCount(), 1);
    EXPECT_EQ(App->TopForm(), main);
    EXPECT_EQ(TextOf(main->Handle()), u"zandrovel") << "the game window has its text back";
}

TEST_F(AboutWindow, ItComesFromItsFormDataAndShowsTheApplicationTitle)
{
    WritePicture(qRgb(200, 30, 40));
    ShowAboutAnd([&] {
        // The caption is the application title given to TApp, not the form's own name.
        EXPECT_EQ(frmAbout->Caption(), "zandrovel") << "not frmAbout";
        EXPECT_EQ(TextOf(frmAbout->Handle()), u"zandrovel");
        EXPECT_EQ(App->TopForm(), frmAbout);
        // While the about window is on top, the main window's text is empty. It comes back once
        // the about window closes.
        EXPECT_EQ(TextOf(main->Handle()), u"") << "the window below loses its text";
        EXPECT_EQ(frmAbout->Width(), 240);
        EXPECT_EQ(frmAbout->Height(), 370);
        EXPECT_EQ(frmAbout->ClientWidth(), 240);
        EXPECT_EQ(frmAbout->ClientHeight(), 350);
        EXPECT_EQ(frmAbout->Color(), clWhite);
        EXPECT_EQ(frmAbout->Menu(), &frmAbout->MainMenu);
        // Both controls share one 234 by 344 rectangle at (3,3), which leaves a 3-pixel white
        // border in the 240 by 350 client area.
        for (const TControl* control :
             {static_cast<TControl*>(&frmAbout->imgAbout), static_cast<TControl*>(&frmAbout->mmoMore)}) {
            EXPECT_EQ(control->Left(), 3);
            EXPECT_EQ(control->Top(), 3);
            EXPECT_EQ(control->Width(), 234);
            EXPECT_EQ(control->Height(), 344);
        }
        EXPECT_TRUE(frmAbout->imgAbout.Stretch());
        EXPECT_TRUE(frmAbout->mmoMore.ReadOnly());
        EXPECT_EQ(frmAbout->mmoMore.ScrollBars(), ssVertical);
        EXPECT_EQ(frmAbout->mmoMore.BorderStyle(), bsNone);

        const QImage client = Client();
        // (1,1) and (238,348) lie in that border. (236,346) is the last picture pixel: 3 + 234 - 1
        // and 3 + 344 - 1.
        EXPECT_EQ(client.pixel(1, 1), kWhite) << "the border";
        EXPECT_EQ(client.pixel(238, 348), kWhite);
        for (const QPoint at : {QPoint(3, 3), QPoint(120, 175), QPoint(236, 346)})
            EXPECT_TRUE(Near(client.pixel(at), qRgb(200, 30, 40))) << "the picture at " << at.x() << "," << at.y();
        Choose("Ok");
    });
    EXPECT_EQ(frmAbout->Caption(), "zandrovel");
}

// Files written before the show, and the menu entries expected. "More/X" names entry X under the
// More menu.
struct MenuCase : NamedCase {
    std::vector<std::string> files;
    std::vector<std::string> shown;
};

class AboutMenu : public AboutWindow, public testing::WithParamInterface<MenuCase> {};

TEST_P(AboutMenu, ShowsTheEntriesOfTheTextsPresent)
{
    for (const std::string& file : GetParam().files)
        WriteFile(file, "text of " + file + "\n");
    ShowAboutAnd([&] {
        EXPECT_EQ(MenuShown(), GetParam().shown);
        Choose("Ok");
    });
}

// Ok always comes first. More appears only when at least one text exists, with Read me before User
// Guide and About last.
INSTANTIATE_TEST_SUITE_P(
    Files, AboutMenu,
    testing::Values(MenuCase{{"None"}, {}, {"Ok"}},
                    MenuCase{{"OnlyTheUserGuide"}, {"UserGuide.txt"}, {"Ok", "More", "More/User Guide", "More/About"}},
                    MenuCase{{"OnlyTheReadMe"}, {"Readme.txt"}, {"Ok", "More", "More/Read me", "More/About"}},
                    MenuCase{{"Both"},
                             {"Readme.txt", "UserGuide.txt"},
                             {"Ok", "More", "More/Read me", "More/User Guide", "More/About"}}),
    CaseName());

TEST_F(AboutWindow, AFolderNamedLikeATextHidesItsEntry)
{
    // A directory named like the read-me does not count as a text, so only the guide's entry
    // shows.
    std::filesystem::create_directory(folder.File("Readme.txt"));
    WriteFile("UserGuide.txt", "guide\n");
    ShowAboutAnd([&] {
        EXPECT_EQ(MenuShown(), (std::vector<std::string>{"Ok", "More", "More/User Guide", "More/About"}));
        Choose("Ok");
    });
}

TEST_F(AboutWindow, ReadMeThenUserGuideReplacesTheLinesAndAboutShowsThePictureAgain)
{
    WritePicture(qRgb(20, 40, 220));
    WriteFile("Readme.txt", "Zandrovel\r\nis a game.\r\n\r\nStart it.\r\n");
    WriteFile("UserGuide.txt", "Steer with the pen.\nFire by a loud sound.\n");
    ShowAboutAnd([&] {
        Choose("More/Read me");
        EXPECT_TRUE(frmAbout->mmoMore.Visible());
        EXPECT_TRUE(View()->isVisible());
        // CRLF line ends split the text into lines and the empty line is kept. The view joins the
        // lines with LF and adds no line break at the end.
        EXPECT_EQ(LinesOf(frmAbout->mmoMore.Lines()),
                  (std::vector<std::string>{"Zandrovel", "is a game.", "", "Start it."}));
        EXPECT_EQ(View()->toPlainText(), "Zandrovel\nis a game.\n\nStart it.");

        // Choosing the other text replaces the lines in mmoMore and keeps the view shown.
        Choose("More/User Guide");
        EXPECT_EQ(LinesOf(frmAbout->mmoMore.Lines()),
                  (std::vector<std::string>{"Steer with the pen.", "Fire by a loud sound."}))
            << "replaced, not added to";
        EXPECT_TRUE(View()->isVisible());

        Choose("More/About");
        EXPECT_FALSE(frmAbout->mmoMore.Visible());
        EXPECT_FALSE(View()->isVisible());
        EXPECT_TRUE(Near(Client().pixel(120, 175), qRgb(20, 40, 220))) << "the picture shows again";
        Choose("Ok");
    });
}

TEST_F(AboutWindow, LaterShowsReuseTheWindowAsItWasLeftAndLoadNothingAgain)
{
    WritePicture(qRgb(220, 200, 20));
    WriteFile("Readme.txt", "first read-me\n");
    // Holds the window of the first show, to compare it with the later ones.
    TfrmAbout* first = nullptr;
    ShowAboutAnd([&] {
        first = frmAbout;
        Choose("More/Read me");
        Choose("Ok");
    });

    // What changes in the folder from now on is not seen until the next run.
    WritePicture(qRgb(20, 200, 20));
    WriteFile("UserGuide.txt", "a guide that came later\n");
    WriteFile("Readme.txt", "second read-me\n");
    ShowAboutAnd([&] {
        EXPECT_EQ(frmAbout, first) << "the same window";
        EXPECT_TRUE(View()->isVisible()) << "closed with the text shown, it opens with the text shown";
        EXPECT_EQ(LinesOf(frmAbout->mmoMore.Lines()), std::vector<std::string>{"first read-me"});
        EXPECT_EQ(MenuShown(), (std::vector<std::string>{"Ok", "More", "More/Read me", "More/About"}));
        Choose("More/About");
        EXPECT_TRUE(Near(Client().pixel(120, 175), qRgb(220, 200, 20))) << "the first picture stays";
        // Closing the window by its frame ends the run as well.
        AboutWidget()->close();
    });
    // Closing the window by its frame ends the modal run with mrCancel. Only the main window stays
    // counted.
    EXPECT_EQ(frmAbout->ModalResult(), mrCancel);
    EXPECT_EQ(App->FormCount(), 1);

    // Even with the picture and the read-me removed, the third show keeps the first menu and
    // picture.
    RemoveFile("About.jpg");
    RemoveFile("Readme.txt");
    ShowAboutAnd([&] {
        EXPECT_EQ(MenuShown(), (std::vector<std::string>{"Ok", "More", "More/Read me", "More/About"}));
        EXPECT_TRUE(Near(Client().pixel(120, 175), qRgb(220, 200, 20)));
        Choose("Ok");
    });
}

TEST_F(AboutWindow, ATextThatVanishedLeavesTheViewAsItWas)
{
    WriteFile("Readme.txt", "the read-me\n");
    WriteFile("UserGuide.txt", "the guide\n");
    ShowAboutAnd([&] {
        // A text removed while the window is shown is reported on stderr with its file name, and
        // the view stays hidden.
        RemoveFile("Readme.txt");
        testing::internal::CaptureStderr();
        Choose("More/Read me");
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Readme.txt"), std::string::npos)
            << "the error goes to the application's handling";
        EXPECT_FALSE(View()->isVisible()) << "the picture stays";

        Choose("More/User Guide");
        // After the guide's file vanishes, choosing it again reports the error and keeps the
        // guide's lines that were already shown.
        RemoveFile("UserGuide.txt");
        testing::internal::CaptureStderr();
        Choose("More/User Guide");
        EXPECT_NE(testing::internal::GetCapturedStderr().find("UserGuide.txt"), std::string::npos);
        EXPECT_TRUE(View()->isVisible());
        EXPECT_EQ(LinesOf(frmAbout->mmoMore.Lines()), std::vector<std::string>{"the guide"});
        Choose("Ok");
    });
    EXPECT_EQ(frmAbout->ModalResult(), mrOk) << "the window went on working";
}

TEST_F(AboutWindow, AnUndecodablePictureLeavesTheWindowUnshownUntilTheNextCommand)
{
    // Text that is not a JPEG makes ShowAbout throw EInvalidGraphic. The stderr captured around
    // the call is thrown away.
    WriteFile("About.jpg", "no JPEG at all");
    testing::internal::CaptureStderr();
    EXPECT_THROW(ShowAbout(), EInvalidGraphic);
    testing::internal::GetCapturedStderr();
    // The window was created before the throw. It stays hidden, and the main window keeps its text
    // and its place as the only form.
    ASSERT_NE(frmAbout, nullptr) << "the window exists from then on";
    EXPECT_FALSE(frmAbout->Visible());
    EXPECT_EQ(App->FormCount(), 1);
    EXPECT_EQ(TextOf(main->Handle()), u"zandrovel");

    TfrmAbout* made = frmAbout;
    ShowAboutAnd([&] {
        EXPECT_EQ(frmAbout, made);
        // The next show reuses that window without loading again. The menu keeps every entry its
        // form data has, even though no text exists, and the client stays white.
        EXPECT_EQ(MenuShown(),
                  (std::vector<std::string>{"Ok", "More", "More/Read me", "More/User Guide", "More/About"}))
            << "the menu as its form data has it";
        EXPECT_EQ(Client().pixel(120, 175), kWhite);
        testing::internal::CaptureStderr();
        // Choosing Read me with no file reports on stderr and leaves the view hidden.
        Choose("More/Read me");
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(View()->isVisible());
        Choose("Ok");
    });
}

} // namespace
