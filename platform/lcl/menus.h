#pragma once
#include "platform/lcl/actions.h"
#include "platform/lcl/classes.h"

#include <string>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

// One entry of a menu: a command, a separator (caption "-") or, with items of
// its own, a submenu. A menu item owns none of its items.
class TMenuItem : public TObject {
public:
    TMenuItem() = default;
    ~TMenuItem() override;
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool IsSeparator() const { return caption_ == "-"; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TAction* Action() const { return action_; }
    // The item takes the action's caption and runs it when clicked.
    void SetAction(TAction* action);

    void Add(TMenuItem* item);
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const;

    // What choosing the item does: OnClick when assigned, otherwise the action.
    void Click();

    TNotifyEvent OnClick;

private:
    friend class TMainMenu;
    void Show(QWidget* menu);
    void Forget();

    std::string caption_;
    bool visible_ = true;
    TAction* action_ = nullptr;
    std::vector<TMenuItem*> items_;
    QAction* shown_ = nullptr;
};

// A window's menu bar: the items of its root are the bar's submenus.
class TMainMenu : public TObject {
public:
    TMainMenu() = default;
    TMainMenu(const TMainMenu&) = delete;
    TMainMenu& operator=(const TMainMenu&) = delete;

    TMenuItem& Items() { return items_; }

    // For the window that shows the menu: fills Bar with the items, which from
    // then on keep the bar's entries up to date.
    void ShowIn(QMenuBar* bar);
    // The bar is going away.
    void Unshow();

private:
    TMenuItem items_;
};
