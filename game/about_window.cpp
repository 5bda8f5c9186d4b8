/*
 * Builds the about window in code and shows it on request. LoadFormData lays the picture and a
 * hidden read-only text view over the same client area. It wires four menu commands to their
 * handlers through member pointers and places the read-me, user guide and about items under More.
 * The read-me and user guide handlers load their file into the view and show it, About hides the
 * view again, and Ok ends the modal run with mrOk. ShowAbout creates one window on first use and
 * hides the menu items whose files are absent.
 */
#include "game/about_window.h"

#include "app/app.h"
#include "app/path_helpers.h"
#include "platform/lcl/file_exists.h"

TfrmAbout* frmAbout = nullptr;

namespace {

constexpr int32_t DesignLeft = 398;
constexpr int32_t DesignTop = 107;
constexpr int32_t DesignWidth = 240;
constexpr int32_t DesignHeight = 370;
constexpr int32_t ControlSpacing = 3;

const char* const AboutPicture = "About.jpg";
const char* const ReadmeText = "Readme.txt";
const char* const UserGuideText = "UserGuide.txt";

} // namespace

TfrmAbout::TfrmAbout()
{
    LoadFormData();
}

TfrmAbout::~TfrmAbout()
{
    // The destructor body runs before the members are destroyed, so the menu is detached while it
    // still exists.
    SetMenu(nullptr);
    // The global is cleared only if it points at this window, so the next ShowAbout creates a new
    // one.
    if (frmAbout == this)
        frmAbout = nullptr;
}

void TfrmAbout::LoadFormData()
{
    SetCaption("frmAbout");
    SetColor(clWhite);
    SetBounds(DesignLeft, DesignTop, DesignWidth, DesignHeight);

    // Both controls fill the same area, which is why showing the text view hides the picture.
    for (TControl* control : {static_cast<TControl*>(&imgAbout), static_cast<TControl*>(&mmoMore)}) {
        control->SetAlign(alClient);
        control->SetBorderSpacingAround(ControlSpacing);
    }
    imgAbout.SetStretch(true);
    mmoMore.SetBorderStyle(bsNone);
    mmoMore.SetReadOnly(true);
    mmoMore.SetScrollBars(ssVertical);
    mmoMore.SetVisible(false);

    const struct {
        TMenuItem& item;
        const char* caption;
        void (TfrmAbout::*handler)(TObject*);
    } commands[] = {
        {MenuItem1, "Ok", &TfrmAbout::MenuItem1Click},
        {mniReadme, "Read me", &TfrmAbout::mniReadmeClick},
        {mniUserGuide, "User Guide", &TfrmAbout::mniUserGuideClick},
        {MenuItem6, "About", &TfrmAbout::MenuItem6Click},
    };
    for (const auto& command : commands) {
        command.item.SetCaption(command.caption);
        // The handler is captured by value, so the click still works after the local commands
        // array is gone.
        command.item.OnClick = [this, handler = command.handler](TObject* sender) { (this->*handler)(sender); };
    }
    mniMore.SetCaption("More");
    for (TMenuItem* item : {&mniReadme, &mniUserGuide, &MenuItem6})
        mniMore.Add(item);
    MainMenu.Items().Add(&MenuItem1);
    MainMenu.Items().Add(&mniMore);
    SetMenu(&MainMenu);

    // The text view comes second, so that it covers the picture while visible.
    imgAbout.SetParent(this);
    mmoMore.SetParent(this);
}

void TfrmAbout::MenuItem1Click(TObject*)
{
    SetModalResult(mrOk);
}

void TfrmAbout::mniReadmeClick(TObject*)
{
    mmoMore.Lines().LoadFromFile(AppFile(ReadmeText));
    mmoMore.SetVisible(true);
}

void TfrmAbout::mniUserGuideClick(TObject*)
{
    mmoMore.Lines().LoadFromFile(AppFile(UserGuideText));
    mmoMore.SetVisible(true);
}

void TfrmAbout::MenuItem6Click(TObject*)
{
    mmoMore.SetVisible(false);
}

void ShowAbout()
{
    if (!frmAbout) {
        Application.CreateForm(frmAbout);
        // Without the file the image stays empty.
        if (FileExists(AppFile(AboutPicture)))
            frmAbout->imgAbout.Picture().LoadFromFile(AppFile(AboutPicture));
        // Which texts exist is checked only once, when the window is created; files added later
        // are not noticed while it lives.
        frmAbout->mniReadme.SetVisible(FileExists(AppFile(ReadmeText)));
        frmAbout->mniUserGuide.SetVisible(FileExists(AppFile(UserGuideText)));
        // More is hidden when neither text exists, leaving About unreachable under it.
        frmAbout->mniMore.SetVisible(frmAbout->mniReadme.Visible() || frmAbout->mniUserGuide.Visible());
    }
    App->ShowModalForm(frmAbout);
}
