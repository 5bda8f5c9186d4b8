#pragma once
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Walks the shown entries of a window's menu bar, named "Item" on the bar and
// "Submenu/Item" inside, until Visit returns true.
inline void ForEachShownMenuEntry(QWidget* window, const std::function<bool(const std::string&, QAction*)>& visit)
{
    QMenuBar* bar = window ? window->findChild<QMenuBar*>() : nullptr;
    if (!bar)
        return;
    for (QAction* action : bar->actions()) {
        if (!action->isVisible())
            continue;
        const std::string name = action->text().toStdString();
        if (visit(name, action))
            return;
        if (action->menu())
            for (QAction* item : action->menu()->actions())
                if (item->isVisible() && visit(name + "/" + item->text().toStdString(), item))
                    return;
    }
}

// The menu as the user sees it.
inline std::vector<std::string> MenuShown(QWidget* window)
{
    std::vector<std::string> shown;
    ForEachShownMenuEntry(window, [&](const std::string& name, QAction*) {
        shown.push_back(name);
        return false;
    });
    return shown;
}

// Chooses a shown entry as the user would; false when there is none.
inline bool ChooseMenuEntry(QWidget* window, const std::string& entry)
{
    QAction* chosen = nullptr;
    ForEachShownMenuEntry(window, [&](const std::string& name, QAction* action) {
        if (name == entry && !action->menu())
            chosen = action;
        return chosen != nullptr;
    });
    if (chosen)
        chosen->trigger();
    return chosen != nullptr;
}
