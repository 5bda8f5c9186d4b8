/*
 * Keeps each form's client area as an off-screen image that the canvas draws into, and shows it
 * from Paint under the menu bar with the controls over it. Canvas() enters the form in a shared
 * list; ShowDrawnForms, run before a sleep, repaints the listed forms, and each Paint takes its
 * form off. LayOut, run on resize and menu change, resizes the surface and places the controls
 * again.
 */
#include "platform/lcl/forms.h"

#include "platform/lcl/surface_canvas.h"
#include "platform/wince/tick_count.h"

#include <QImage>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

// The client area's pixels with a canvas over them.
struct TForm::TSurface {
    // The canvas lets go of the pixels before the image frees them.
    ~TSurface() { canvas.Detach(); }

    // A new surface of the client's size in the form's colour.
    void Resize(int32_t width, int32_t height, TColor color)
    {
        // Only a new size replaces the image, losing what was drawn; negative sizes become 0, and
        // a null image leaves the canvas detached.
        if (width == image.width() && height == image.height())
            return;
        canvas.Detach();
        image = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
        image.fill(QColor(Red(color), Green(color), Blue(color)));
        if (!image.isNull())
            canvas.Attach(image.bits(), image.width(), image.height(), int32_t(image.bytesPerLine()), 24);
    }

    QImage image;
    TSurfaceCanvas canvas;
};

namespace {

// Forms whose canvas was asked for since their last paint.
std::vector<TForm*>& DrawnForms()
{
    static std::vector<TForm*> forms;
    return forms;
}

void Forget(TForm* form)
{
    auto& forms = DrawnForms();
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

} // namespace

// A step that waits (a vibration pulse) shows what it drew so far first,
// instead of only once the step is over.
void TForm::ShowDrawnForms()
{
    // A copy, since each repaint runs Paint, which removes its form from the list mid-loop.
    const std::vector<TForm*> forms = DrawnForms();
    for (TForm* form : forms)
        form->Widget()->repaint();
    DrawnForms().clear();
}

TForm::TForm() : surface_(std::make_unique<TSurface>())
{
    SetBeforeSleep(&TForm::ShowDrawnForms);
    QWidget* widget = Widget();
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setAttribute(Qt::WA_NoSystemBackground);
    // Moves without a button held reach OnMouseMove too.
    widget->setMouseTracking(true);
}

// The menu may be gone already (a derived form's member): only the bar goes.
// Controls that outlive the form let go of it before its widget goes.
TForm::~TForm()
{
    // Off the drawn list, so a freed form is never repainted. The loop needs SetParent(nullptr) to
    // take each control out of controls_, as RemoveControl does.
    Forget(this);
    while (!controls_.empty())
        controls_.back()->SetParent(nullptr);
    menuBar_.reset();
}

void TForm::SetColor(TColor color)
{
    color_ = color;
    // Filling the whole image wipes what the canvas drew.
    surface_->image.fill(QColor(Red(color), Green(color), Blue(color)));
    Widget()->update();
}

void TForm::SetMenu(TMainMenu* menu)
{
    if (menu_)
        menu_->Unshow();
    menuBar_.reset();
    menu_ = menu;
    if (menu_) {
        auto bar = std::make_unique<QMenuBar>(Widget());
        // Inside the window on every desktop, so the outer size holds it.
        bar->setNativeMenuBar(false);
        menu_->ShowIn(bar.get());
        bar->show();
        menuBar_ = std::move(bar);
    }
    // ClientTop changes with the bar, so the surface and the controls are laid out again.
    LayOut();
}

int32_t TForm::ClientWidth() const
{
    return Width();
}

int32_t TForm::ClientHeight() const
{
    // A form lower than MenuBarHeight gives 0, never a negative height.
    return std::max(Height() - ClientTop(), 0);
}

int32_t TForm::ClientTop() const
{
    return menuBar_ ? MenuBarHeight : 0;
}

TCanvas& TForm::Canvas()
{
    Widget()->update();
    // Entered once however often the canvas is asked for.
    if (std::find(DrawnForms().begin(), DrawnForms().end(), this) == DrawnForms().end())
        DrawnForms().push_back(this);
    return surface_->canvas.Canvas();
}

void TForm::LayOut()
{
    if (menuBar_)
        menuBar_->setGeometry(0, 0, Width(), MenuBarHeight);
    surface_->Resize(ClientWidth(), ClientHeight(), color_);
    for (TControl* control : controls_)
        ControlChanged(control);
    Widget()->update();
}

void TForm::InsertControl(TControl* control)
{
    controls_.push_back(control);
    ControlChanged(control);
}

void TForm::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    control->Place(nullptr, 0);
    Widget()->update();
}

void TForm::ControlChanged(TControl* control)
{
    // An alClient control fills the client area less its spacing on each side: a 240 by 300 client
    // with spacing 4 gives 4, 4, 232, 292.
    if (control->Align() == alClient) {
        const int32_t around = control->BorderSpacingAround();
        control->SetAlignedBounds(around, around, ClientWidth() - 2 * around, ClientHeight() - 2 * around);
    }
    // Offset by the client's top, so control bounds are in client coordinates.
    control->Place(Widget(), ClientTop());
    Widget()->update();
}

void TForm::Paint()
{
    Forget(this);
    QPainter painter(Widget());
    painter.translate(0, ClientTop());
    painter.drawImage(0, 0, surface_->image);
    // Controls paint in insertion order, later over earlier, clipped to the client area.
    painter.setClipRect(0, 0, ClientWidth(), ClientHeight());
    for (TControl* control : controls_)
        if (control->Visible())
            control->Paint(painter);
}

bool TForm::WidgetEvent(QEvent* event)
{
    if (!surface_)
        return false;
    switch (event->type()) {
    // Resize goes on to TCustomForm, which fires OnResize; a paint ends here.
    case QEvent::Resize: LayOut(); return false;
    case QEvent::Paint: Paint(); return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: return MouseEvent(event);
    default: return false;
    }
}

namespace {

TShiftState ShiftOf(const QMouseEvent& event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers keys = event.modifiers();
    if (keys & Qt::ShiftModifier)
        shift |= ssShift;
    if (keys & Qt::AltModifier)
        shift |= ssAlt;
    if (keys & Qt::ControlModifier)
        shift |= ssCtrl;
    const Qt::MouseButtons buttons = event.buttons();
    if (buttons & Qt::LeftButton)
        shift |= ssLeft;
    if (buttons & Qt::RightButton)
        shift |= ssRight;
    if (buttons & Qt::MiddleButton)
        shift |= ssMiddle;
    return shift;
}

} // namespace

bool TForm::MouseEvent(QEvent* event)
{
    const auto& mouse = static_cast<const QMouseEvent&>(*event);
    const QPoint at = mouse.position().toPoint();
    const int32_t x = at.x();
    // Measured from below the menu bar.
    const int32_t y = at.y() - ClientTop();
    const TShiftState shift = ShiftOf(mouse);
    if (event->type() == QEvent::MouseMove) {
        if (const TMouseMoveEvent handler = OnMouseMove)
            CallNotifyEvent([&](TObject* sender) { handler(sender, shift, x, y); }, this);
        // A move counts as handled even with no handler.
        return true;
    }
    // Buttons other than left, right and middle go on to Qt's handling.
    TMouseButton button = mbLeft;
    if (mouse.button() == Qt::RightButton)
        button = mbRight;
    else if (mouse.button() == Qt::MiddleButton)
        button = mbMiddle;
    else if (mouse.button() != Qt::LeftButton)
        return false;
    // A release fires OnMouseUp; a press or double click fires OnMouseDown.
    if (const TMouseEvent handler = event->type() == QEvent::MouseButtonRelease ? OnMouseUp : OnMouseDown)
        CallNotifyEvent([&](TObject* sender) { handler(sender, button, shift, x, y); }, this);
    return true;
}
