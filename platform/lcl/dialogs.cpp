/*
 * MessageDlg builds a Qt message box from the requested icon and buttons, runs it modally, and
 * maps the pressed button back to a modal result through ButtonTable. When a test watcher is set,
 * a zero-delay timer parented to the box fires inside the box's own loop. It reads back the box's
 * caption, text, icon and buttons, asks the watcher, and clicks the chosen button.
 */
#include "platform/lcl/dialogs.h"

#include "platform/lcl/forms.h"
#include "platform/lcl/qt_application.h"
#include "platform/lcl/widget_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace {

// Shared by every box; empty until SetMessageDlgWatcher assigns one.
TMessageDlgWatcher watcher;

struct TButtonInfo {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard;
    int32_t ModalResult;
};

// Maps in both directions between library buttons, Qt buttons and modal results; buttons not
// listed here are never offered or reported.
constexpr TButtonInfo ButtonTable[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

QMessageBox::Icon IconOf(TMsgDlgType dlgType)
{
    switch (dlgType) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

TMsgDlgType DlgTypeOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning: return mtWarning;
    case QMessageBox::Critical: return mtError;
    case QMessageBox::Information: return mtInformation;
    case QMessageBox::Question: return mtConfirmation;
    // Icons with no matching type, such as NoIcon, read back as mtCustom.
    default: return mtCustom;
    }
}

TMessageDlgView ViewOf(QMessageBox& box)
{
    TMessageDlgView view{box.windowTitle().toLocal8Bit().toStdString(),
                         box.text().toLocal8Bit().toStdString(),
                         DlgTypeOf(box.icon()),
                         {}};
    // Walking the box's own buttons on the outside keeps the view in the order the box shows them.
    for (QAbstractButton* shown : box.buttons())
        for (const TButtonInfo& info : ButtonTable)
            if (box.standardButton(shown) == info.Standard)
                view.Buttons.push_back(info.Button);
    return view;
}

void AnswerFor(QMessageBox& box)
{
    const TMessageDlgView view = ViewOf(box);
    const TMsgDlgBtn answer = watcher(view);
    QAbstractButton* pressed = nullptr;
    for (const TButtonInfo& info : ButtonTable)
        if (info.Button == answer)
            pressed = box.button(info.Standard);
    // If the watcher names a button the box lacks, the first shown button is pressed.
    if (!pressed && !box.buttons().isEmpty())
        pressed = box.buttons().first();
    if (pressed)
        pressed->click();
}

} // namespace

TMsgDlgButtons::TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
{
    // Each enum value selects one bit; {mbYes, mbOK} sets bits 0 and 2, giving 5.
    for (TMsgDlgBtn button : buttons)
        bits_ |= 1u << button;
}

int32_t MessageDlg(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t)
{
    EnsureQtApplication();
    // Once terminated, no box is shown at all.
    if (Application.Terminated())
        return mrCancel;
    QMessageBox box;
    const std::string title = Application.Title().empty() ? std::string("zandrovel") : Application.Title();
    box.setWindowTitle(QString::fromLocal8Bit(title.c_str()));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromLocal8Bit(text.c_str()));
    box.setIcon(IconOf(dlgType));
    QMessageBox::StandardButtons standard;
    for (const TButtonInfo& info : ButtonTable)
        if (buttons.Contains(info.Button))
            standard |= info.Standard;
    // A request with no known buttons still gets an Ok button, so the box can always be closed.
    if (standard == QMessageBox::NoButton)
        standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    // A window of the program like any other: a second start finds it.
    const TWidgetHost host(box);
    if (watcher)
        QTimer::singleShot(0, &box, [&box] { AnswerFor(box); });
    const int pressed = box.exec();
    // Any return value not in the table maps to mrCancel.
    for (const TButtonInfo& info : ButtonTable)
        if (pressed == info.Standard)
            return info.ModalResult;
    return mrCancel;
}

void SetMessageDlgWatcher(TMessageDlgWatcher newWatcher)
{
    watcher = std::move(newWatcher);
}
