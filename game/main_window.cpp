/*
 * Builds and wires up the game window. The constructor sets the bounds and loads the embedded
 * pictures, then sets up the step timer, actions, menu and event handlers, each bound to a member
 * function. FormCreate creates the music engine and loads the song. FormShow and FormResize place
 * the back buffer and reset the game state; resize also stops the timer around the reset and
 * clears the buffer. The mouse handlers record the touch point and pen state, and the destructor
 * drops the engine and clears the global frmMain.
 */
#include "game/main_window.h"

#include "app/path_helpers.h"
#include "game/about_window.h"
#include "game/main_window_pictures.h"

TfrmMain* frmMain = nullptr;

namespace {

constexpr int32_t DesignLeft = 301;
constexpr int32_t DesignTop = 175;
constexpr int32_t DesignWidth = 343;
constexpr int32_t DesignHeight = 557;
constexpr int32_t PenDown = 15;
constexpr int32_t LivesTextOrientation = 900;
constexpr TColor LivesTextColor = 0xFFFFFF;

template <class Method>
TNotifyEvent Bind(TfrmMain* form, Method method)
{
    // The lambda keeps the raw form pointer, so a bound handler may only run while the form
    // exists.
    return [form, method](TObject* sender) { (form->*method)(sender); };
}

} // namespace

TfrmMain::TfrmMain()
{
    SetCaption("Zandrovel");
    SetColor(clBlack);
    SetBounds(DesignLeft, DesignTop, DesignWidth, DesignHeight);
    LoadFormData();

    Timer.SetInterval(StepInterval);
    // The timer starts disabled; in this code only FormResize turns it on.
    Timer.SetEnabled(false);
    Timer.OnTimer = Bind(this, &TfrmMain::TimerTimer);

    const struct {
        TAction& action;
        const char* caption;
        void (TfrmMain::*handler)(TObject*);
    } actions[] = {
        {actRestart, "Restart", &TfrmMain::actRestartExecute},
        {actAbout, "About ...", &TfrmMain::actAboutExecute},
        {actClose, "Close", &TfrmMain::actCloseExecute},
    };
    for (const auto& entry : actions) {
        entry.action.SetCaption(entry.caption);
        entry.action.SetHint(entry.caption);
        entry.action.OnExecute = Bind(this, entry.handler);
        // The list receives the addresses of member actions, which live as long as the form.
        ActionList1.Add(&entry.action);
    }

    MenuItem1.SetCaption("Menu");
    MenuItem6.SetAction(&actRestart);
    MenuItem5.SetCaption("-");
    MenuItem2.SetAction(&actAbout);
    MenuItem3.SetCaption("-");
    MenuItem4.SetAction(&actClose);
    // The order of adding sets the menu order: Restart, separator, About, separator, Close.
    for (TMenuItem* item : {&MenuItem6, &MenuItem5, &MenuItem2, &MenuItem3, &MenuItem4})
        MenuItem1.Add(item);
    MainMenu1.Items().Add(&MenuItem1);
    SetMenu(&MainMenu1);

    OnCreate = Bind(this, &TfrmMain::FormCreate);
    OnDestroy = Bind(this, &TfrmMain::FormDestroy);
    OnShow = Bind(this, &TfrmMain::FormShow);
    OnResize = Bind(this, &TfrmMain::FormResize);
    OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        FormMouseDown(sender, button, shift, x, y);
    };
    OnMouseMove = [this](TObject* sender, TShiftState shift, int32_t x, int32_t y) {
        FormMouseMove(sender, shift, x, y);
    };
    OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
        FormMouseUp(sender, button, shift, x, y);
    };
}

TfrmMain::~TfrmMain()
{
    // The menu is detached before the member menu objects are destroyed.
    SetMenu(nullptr);
    // The engine closes its devices before the window goes, also when no
    // OnDestroy came first.
    FMusic.reset();
    // The global is cleared only when it points at this window, so another window's pointer is
    // left as it is.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::LoadFormData()
{
    const struct {
        TImage& image;
        const char* name;
    } images[] = {
        {imgCar, "imgCar"},       {imgG, "imgG"},       {imgEnemy1, "imgEnemy1"},
        {imgEnemy2, "imgEnemy2"}, {imgFire, "imgFire"}, {imgGameOver, "imgGameOver"},
    };
    imgMain.SetVisible(false);
    for (const auto& entry : images) {
        entry.image.SetVisible(false);
        // A control with no entry in the picture table stays empty and hidden.
        if (const TFormPicture* picture = FindMainWindowPicture(entry.name))
            entry.image.Picture().LoadFromData(picture->Data, picture->Size, picture->FileExt);
    }
}

void TfrmMain::FormCreate(TObject*)
{
    FMusic = std::make_unique<TMusic>(this, true);
    FMusic->LoadFromFile(AppFile("Sound.Music"));
    FLives = StartLives;
    FThreshold = StartThreshold;
}

void TfrmMain::FormDestroy(TObject*)
{
    FMusic.reset();
}

void TfrmMain::FormShow(TObject*)
{
    PlaceBackBuffer();
    ResetState();
}

void TfrmMain::FormResize(TObject*)
{
    // The timer is stopped so that no step runs while the buffer and state are being rebuilt.
    Timer.SetEnabled(false);
    PlaceBackBuffer();
    imgMain.Picture().Clear();
    ResetState();
    Timer.SetEnabled(true);
}

void TfrmMain::PlaceBackBuffer()
{
    imgMain.SetBounds(0, 0, Width(), Height());
}

void TfrmMain::ResetState()
{
    const int32_t W = Width();
    const int32_t H = Height();
    FTouchX = W / 2;
    FTouchY = H / 2;
    FTargetY = H / 2;
    FShipY = FTargetY;
    FShipDX = 0;
    FSpeed = 0;
    FStarX = 0;
    FStarY = 0;
    FStarSize = 0;
    FEnemy1X = 0;
    FEnemy1Y = 0;
    FEnemy1Scale = 0;
    FEnemy1Speed = 0;
    FTouchState = 0;
    // The ship's scale is a quarter of the width: W = 343 gives 85.
    FShipScale = W * 60 / 240;
    FTicks = 0;
    TCanvas& canvas = imgMain.Canvas();
    canvas.Brush.Color = Color();
    canvas.Pen.Style = psDash;
    canvas.Font.Orientation = LivesTextOrientation;
    canvas.Font.Color = LivesTextColor;
}

void TfrmMain::FormMouseDown(TObject*, TMouseButton, TShiftState, int32_t X, int32_t Y)
{
    FTouchX = X;
    FTouchY = Y;
    FTouchState = PenDown;
}

void TfrmMain::FormMouseMove(TObject*, TShiftState Shift, int32_t X, int32_t Y)
{
    // Movement updates the touch point only while the left button is held.
    if (!(Shift & ssLeft))
        return;
    FTouchX = X;
    FTouchY = Y;
}

void TfrmMain::FormMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t)
{
    FTouchState = 0;
    // Releasing the button recentres the touch point, as ResetState does.
    FTouchX = Width() / 2;
    FTouchY = Height() / 2;
}

void TfrmMain::actRestartExecute(TObject*)
{
    // Restart reuses the show-time reset and then refills the lives.
    FormShow(this);
    FLives = StartLives;
}

void TfrmMain::actAboutExecute(TObject*)
{
    ShowAbout();
}

void TfrmMain::actCloseExecute(TObject*)
{
    Close();
}
