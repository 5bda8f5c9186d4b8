/*
 * Mirrors a tree of TMenuItem objects into Qt menus. ShowIn builds one QAction or QMenu per item
 * on a menu bar, and each item keeps a pointer to its entry so that later caption and visibility
 * changes reach it. Forget clears those pointers when the bar goes; the entries are made with the
 * menu as parent, which deletes them.
 */
#include "platform/lcl/menus.h"

#include "platform/lcl/forms.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QString MenuText(const std::string& caption)
{
    return QString::fromUtf8(caption.c_str());
}

} // namespace

TMenuItem::~TMenuItem() = default;

void TMenuItem::SetCaption(const std::string& caption)
{
    caption_ = caption;
    // A separator shows no text, and before Show the caption is only stored.
    if (shown_ && !shown_->isSeparator())
        shown_->setText(MenuText(caption));
}

void TMenuItem::SetVisible(bool visible)
{
    visible_ = visible;
    if (shown_)
        shown_->setVisible(visible);
}

void TMenuItem::SetAction(TAction* action)
{
    action_ = action;
    if (action)
        SetCaption(action->Caption());
}

void TMenuItem::Add(TMenuItem* item)
{
    // A null item and the item itself are ignored.
    if (item && item != this)
        items_.push_back(item);
}

TMenuItem* TMenuItem::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)] : nullptr;
}

void TMenuItem::Click()
{
    if (OnClick)
        CallNotifyEvent(OnClick, this);
    else if (action_)
        action_->Execute();
}

void TMenuItem::Show(QWidget* menu)
{
    if (IsSeparator()) {
        shown_ = new QAction(menu);
        shown_->setSeparator(true);
    } else if (!items_.empty()) {
        auto* submenu = new QMenu(MenuText(caption_), menu);
        // A submenu is shown through the submenu's own action, which carries its caption and
        // visibility.
        shown_ = submenu->menuAction();
        for (TMenuItem* item : items_)
            item->Show(submenu);
    } else {
        shown_ = new QAction(MenuText(caption_), menu);
        // A failing command goes to the application and leaves the menu working.
        QObject::connect(shown_, &QAction::triggered, [this] { CallNotifyEvent([this](TObject*) { Click(); }, this); });
    }
    shown_->setVisible(visible_);
    menu->addAction(shown_);
}

void TMenuItem::Forget()
{
    shown_ = nullptr;
    for (TMenuItem* item : items_)
        item->Forget();
}

void TMainMenu::ShowIn(QMenuBar* bar)
{
    // Drops the pointers to any earlier bar's entries before the new ones are made.
    Unshow();
    for (TMenuItem* item : items_.items_)
        item->Show(bar);
}

void TMainMenu::Unshow()
{
    items_.Forget();
}
