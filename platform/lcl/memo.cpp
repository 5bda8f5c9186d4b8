/*
 * Shows a TMemo's lines in a Qt plain-text editor made on the parent's widget. Place makes or
 * drops the editor, while the style setters and each change to the lines push their state into it
 * through ApplyStyle and ShowLines, which do nothing while there is no editor.
 */
#include "platform/lcl/memo.h"

#include <QPlainTextEdit>

namespace {

Qt::ScrollBarPolicy Policy(bool shown)
{
    return shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
}

} // namespace

TMemo::TMemo()
{
    // Each change the lines report refreshes the editor's text.
    lines_.OnChange = [this](TObject*) { ShowLines(); };
}

TMemo::~TMemo()
{
    // The view goes with the parent, before the lines it shows.
    SetParent(nullptr);
}

void TMemo::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    ApplyStyle();
}

void TMemo::SetScrollBars(TScrollStyle scrollBars)
{
    scrollBars_ = scrollBars;
    ApplyStyle();
}

void TMemo::SetBorderStyle(TBorderStyle borderStyle)
{
    borderStyle_ = borderStyle;
    ApplyStyle();
}

void TMemo::Place(QWidget* parent, int32_t clientTop)
{
    if (!parent) {
        view_.reset();
        return;
    }
    // A new editor is made only when there is none or the parent changed. It then takes the
    // current style and lines, because setters called before it existed only stored their values.
    if (!view_ || view_->parentWidget() != parent) {
        view_ = std::make_unique<QPlainTextEdit>(parent);
        view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        ApplyStyle();
        ShowLines();
    }
    view_->setGeometry(Left(), clientTop + Top(), Width(), Height());
    view_->setVisible(Visible());
}

void TMemo::ApplyStyle()
{
    if (!view_)
        return;
    view_->setReadOnly(readOnly_);
    view_->setVerticalScrollBarPolicy(Policy(scrollBars_ == ssVertical || scrollBars_ == ssBoth));
    view_->setHorizontalScrollBarPolicy(Policy(scrollBars_ == ssHorizontal || scrollBars_ == ssBoth));
    view_->setFrameShape(borderStyle_ == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TMemo::ShowLines()
{
    if (!view_)
        return;
    std::string text = lines_.Text();
    // Drops one trailing character from Text(): for example, "a\nb\n" shows as "a\nb".
    if (!text.empty())
        text.pop_back(); // no empty line after the last
    view_->setPlainText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}
