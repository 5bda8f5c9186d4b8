/*
 * Checks actions, action lists and menu items, and how a main menu appears in a QMenuBar. GameMenu
 * builds three actions whose handlers record their caption and sender, then hangs them under one
 * root item with "-" separators between. Tests drive commands through Execute, item clicks or the
 * Qt actions made by ShowIn, and check that captions, visibility and order carry through.
 */
#include "platform/lcl/actions.h"
#include "platform/lcl/menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <string>
#include <vector>

namespace {

// A menu laid out as the game window's: one submenu of three commands with separators.
struct GameMenu {
    GameMenu()
    {
        for (auto [action, caption] : {std::pair{&restart, "Restart"}, {&about, "About ..."}, {&close, "Close"}}) {
            action->SetCaption(caption);
            action->SetHint(caption);
            // The init-capture copies the caption pointer into the handler, so each action records
            // its own name.
            action->OnExecute = [this, caption = caption](TObject* sender) {
                runs.push_back(caption);
                senders.push_back(sender);
            };
            list.Add(action);
        }
        root.SetCaption("Menu");
        restartItem.SetAction(&restart);
        separator1.SetCaption("-");
        aboutItem.SetAction(&about);
        separator2.SetCaption("-");
        closeItem.SetAction(&close);
        for (TMenuItem* item : {&restartItem, &separator1, &aboutItem, &separator2, &closeItem})
            root.Add(item);
        menu.Items().Add(&root);
    }

    TAction restart, about, close;
    TActionList list;
    TMainMenu menu;
    TMenuItem root, restartItem, separator1, aboutItem, separator2, closeItem;
    std::vector<std::string> runs;
    std::vector<TObject*> senders;
};

TEST(Actions, ExecuteRunsTheHandlerOnceWithTheActionAsSender)
{
    GameMenu game;
    EXPECT_EQ(game.list.ActionCount(), 3);
    EXPECT_EQ(game.list.Actions(1), &game.about);
    // Index 3 is one past the end and -1 is before the start; both give null, not a throw.
    EXPECT_EQ(game.list.Actions(3), nullptr);
    EXPECT_EQ(game.list.Actions(-1), nullptr);
    EXPECT_EQ(game.about.Hint(), "About ...");

    EXPECT_TRUE(game.about.Execute());
    EXPECT_EQ(game.runs, std::vector<std::string>{"About ..."});
    EXPECT_EQ(game.senders.front(), &game.about);

    TAction empty;
    // An action without a handler reports that nothing ran.
    EXPECT_FALSE(empty.Execute());
}

TEST(Menus, ItemsTakeTheirActionsCaptionAndRunItOnce)
{
    GameMenu game;
    EXPECT_EQ(game.restartItem.Caption(), "Restart");
    EXPECT_TRUE(game.separator1.IsSeparator());
    EXPECT_EQ(game.root.Count(), 5);
    // Index 2 is the About item because the separator holds index 1.
    EXPECT_EQ(game.root.Items(2), &game.aboutItem);
    EXPECT_EQ(game.root.Items(5), nullptr);

    game.closeItem.Click();
    // Clicking a separator runs nothing, so only Close is recorded.
    game.separator1.Click();
    EXPECT_EQ(game.runs, std::vector<std::string>{"Close"});

    // An item's own OnClick replaces its action.
    int clicks = 0;
    game.restartItem.OnClick = [&](TObject* sender) {
        ++clicks;
        EXPECT_EQ(sender, &game.restartItem);
    };
    game.restartItem.Click();
    EXPECT_EQ(clicks, 1);
    // The action did not run, since runs still holds only Close.
    EXPECT_EQ(game.runs.size(), 1u);
}

TEST(Menus, TheMenuBarShowsTheItemsInOrderAndFollowsVisibility)
{
    GameMenu game;
    QMenuBar bar;
    game.menu.ShowIn(&bar);

    ASSERT_EQ(bar.actions().size(), 1);
    QMenu* submenu = bar.actions()[0]->menu();
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(bar.actions()[0]->text(), "Menu");
    const QList<QAction*> entries = submenu->actions();
    ASSERT_EQ(entries.size(), 5);
    // Separators appear with empty text at positions 1 and 3.
    const char* texts[] = {"Restart", "", "About ...", "", "Close"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i]->isSeparator(), i == 1 || i == 3);
        EXPECT_EQ(entries[i]->text().toStdString(), texts[i]);
    }

    entries[0]->trigger();
    entries[4]->trigger();
    EXPECT_EQ(game.runs, (std::vector<std::string>{"Restart", "Close"}));

    // Visibility and caption changes after ShowIn reach the existing Qt actions.
    game.aboutItem.SetVisible(false);
    EXPECT_FALSE(entries[2]->isVisible());
    game.aboutItem.SetVisible(true);
    EXPECT_TRUE(entries[2]->isVisible());
    game.closeItem.SetCaption("Quit");
    EXPECT_EQ(entries[4]->text(), "Quit");
}

TEST(Menus, AFailingCommandLeavesTheMenuWorking)
{
    GameMenu game;
    QMenuBar bar;
    game.menu.ShowIn(&bar);
    // The exception must not escape trigger; a later command still runs, and the failed one
    // records nothing.
    game.about.OnExecute = [](TObject*) { throw std::runtime_error("about failed"); };
    QAction* about = bar.actions()[0]->menu()->actions()[2];
    about->trigger();
    bar.actions()[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(game.runs, std::vector<std::string>{"Restart"});
}

} // namespace
