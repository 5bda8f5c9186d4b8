/*
 * Checks a line list loaded from files and a memo control shown on a form. The MemoLines fixture
 * writes each text into a temporary folder and loads it into a TStrings by its device path. The
 * MemoOnForm fixture builds a form with a one-item main menu and a memo, and finds the memo's
 * QPlainTextEdit as a child of the form's widget. The tests cover line splitting, change events,
 * failed loads, the view's geometry and style, shown text, visibility, and destroying the memo and
 * form in either order.
 */
#include "platform/host/device_path.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/memo.h"
#include "platform/lcl/streams.h"
#include "tests/support/form_widget.h"
#include "tests/support/string_lines.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <memory>
#include <string>
#include <vector>

namespace {

class MemoLines : public testing::Test {
protected:
    // The device path of a file in the test's folder holding Text.
    std::string FileWith(const std::string& name, const std::string& text)
    {
        // Written through the host path, but returned in device form because LoadFromFile is
        // always given device paths in these tests.
        WriteTextFile(folder.File(name), text);
        return DevicePathFromHost(folder.File(name));
    }

    TTempFolder folder;
    TStrings lines;
};

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST_F(MemoLines, AFileBecomesItsLinesByteForByte)
{
    using namespace std::string_literals;
    // Each case pairs raw file bytes with the lines expected; CR, LF and CR LF each end one line,
    // so "\n\r" counts as two breaks and yields an empty middle line.
    const SplitCase cases[] = {
        {"empty file", "", {}},
        {"no final break", "one\ntwo", {"one", "two"}},
        {"final break starts no line", "one\ntwo\n", {"one", "two"}},
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"lone CR", "one\rtwo", {"one", "two"}},
        {"LF CR is two breaks", "one\n\rtwo", {"one", "", "two"}},
        {"empty lines kept", "\n\none\n\n", {"", "", "one", ""}},
        {"a single break", "\r\n", {""}},
        {"8-bit bytes and NUL unconverted", "caf\xE9\0x\xFF\n"s, {"caf\xE9\0x\xFF"s}},
    };
    // Every case reuses the same file name, so each load must replace the lines left by the case
    // before.
    for (const SplitCase& c : cases) {
        lines.LoadFromFile(FileWith("lines.txt", c.bytes));
        EXPECT_EQ(LinesOf(lines), c.lines) << c.name;
    }
}

// Expects each load to raise OnChange once, with the list itself as sender.
TEST_F(MemoLines, LoadingReplacesThePreviousLinesAndReportsTheChange)
{
    int changes = 0;
    lines.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &lines);
        ++changes;
    };
    lines.LoadFromFile(FileWith("a.txt", "first\nsecond\nthird\n"));
    lines.LoadFromFile(FileWith("b.txt", "other\n"));
    EXPECT_EQ(LinesOf(lines), std::vector<std::string>{"other"});
    // Text puts a break after every line, including the last one.
    EXPECT_EQ(lines.Text(), "other\n");
    EXPECT_EQ(changes, 2);
    // Out-of-range indexes on either side give an empty string instead of throwing.
    EXPECT_EQ(lines.Strings(1), "") << "outside the lines";
    EXPECT_EQ(lines.Strings(-1), "");
}

// Expects a missing file, a directory and an empty name to each throw EFOpenError without touching
// the lines or raising OnChange.
TEST_F(MemoLines, AFileThatCannotBeOpenedLeavesTheLinesAsTheyWere)
{
    lines.SetText("kept\nas is");
    int changes = 0;
    lines.OnChange = [&](TObject*) { ++changes; };
    const std::string missing = DevicePathFromHost(folder.File("gone.txt"));
    const std::string directory = DevicePathFromHost(folder.Path().string());
    for (const std::string& name : {missing, directory, std::string()}) {
        EXPECT_THROW(lines.LoadFromFile(name), EFOpenError) << name;
        EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"kept", "as is"})) << name;
    }
    EXPECT_EQ(changes, 0);
}

class MemoOnForm : public testing::Test {
protected:
    // The menu is attached before the bounds are set, so the client area the memo fills lies below
    // the menu bar.
    MemoOnForm()
    {
        item.SetCaption("Ok");
        menu.Items().Add(&item);
        form->SetCaption("memo test form");
        form->SetMenu(&menu);
        form->SetBounds(10, 10, 240, 370);
    }
    ~MemoOnForm() override
    {
        // The form is reset in one test, so it is checked before the menu is detached.
        if (form)
            form->SetMenu(nullptr);
    }

    // Returns null until the form has a widget; otherwise returns the first text view found under
    // it.
    QPlainTextEdit* View() const
    {
        QWidget* window = WidgetOf(*form);
        return window ? window->findChild<QPlainTextEdit*>() : nullptr;
    }

    TMainMenu menu;
    TMenuItem item;
    std::unique_ptr<TForm> form = std::make_unique<TForm>();
    TMemo memo;
};

// Expects width 240 - 3 - 3 = 234: the client area less the spacing on both sides.
TEST_F(MemoOnForm, TheViewFillsTheClientAreaInsideItsSpacingWithTheStyleAsked)
{
    EXPECT_EQ(View(), nullptr) << "no view without a parent";
    memo.SetAlign(alClient);
    memo.SetBorderSpacingAround(3);
    memo.SetReadOnly(true);
    memo.SetScrollBars(ssVertical);
    memo.SetBorderStyle(bsNone);
    memo.SetParent(form.get());
    form->Show();
    // Lets the pending show and layout events run before the geometry is read.
    Application.ProcessMessages();

    EXPECT_EQ(memo.Left(), 3);
    EXPECT_EQ(memo.Top(), 3);
    EXPECT_EQ(memo.Width(), 234);
    EXPECT_EQ(memo.Height(), 344);
    QPlainTextEdit* view = View();
    ASSERT_NE(view, nullptr);
    // The memo's Top is relative to the client area, while the view sits in the window under the
    // menu bar, hence the extra MenuBarHeight.
    EXPECT_EQ(view->geometry(), QRect(3, MenuBarHeight + 3, 234, 344)) << "below the menu bar";
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(view->isVisible());

    form->SetBounds(10, 10, 300, 400);
    Application.ProcessMessages();
    EXPECT_EQ(view->geometry(), QRect(3, MenuBarHeight + 3, 294, 374)) << "it follows the form's size";
}

TEST_F(MemoOnForm, TheViewShowsTheLinesAndFollowsTheVisibility)
{
    TTempFolder folder;
    // Mixes CR LF and LF endings, includes an empty line, and has UTF-8 bytes in the last line.
    WriteTextFile(folder.File("guide.txt"), "Steer\r\nFire\n\nD\xC3\xA9j\xC3\xA0 vu\n");
    WriteTextFile(folder.File("other.txt"), "Only this");
    memo.SetVisible(false);
    memo.SetParent(form.get());
    form->Show();
    Application.ProcessMessages();
    QPlainTextEdit* view = View();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());

    memo.Lines().LoadFromFile(DevicePathFromHost(folder.File("guide.txt")));
    memo.SetVisible(true);
    EXPECT_TRUE(view->isVisible());
    // The view joins lines with LF, drops the final break and decodes the bytes as UTF-8.
    EXPECT_EQ(view->toPlainText(), QString::fromUtf8("Steer\nFire\n\nDéjà vu"));

    memo.Lines().LoadFromFile(DevicePathFromHost(folder.File("other.txt")));
    EXPECT_EQ(view->toPlainText(), "Only this") << "the new lines replace the old";
    memo.SetVisible(false);
    EXPECT_FALSE(view->isVisible());

    memo.Lines().SetText("not \xFF UTF-8");
    // An invalid byte is shown as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(view->toPlainText(), QString::fromUtf8("not \xEF\xBF\xBD UTF-8")) << "shown, not refused";
}

// Destroying a memo must remove its view, and destroying the form must clear the memo's parent and
// leave the memo working.
TEST_F(MemoOnForm, WhicheverGoesFirstTheOtherLetsGo)
{
    memo.SetParent(form.get());
    {
        TMemo second;
        second.SetParent(form.get());
        EXPECT_EQ(WidgetOf(*form)->findChildren<QPlainTextEdit*>().size(), 2);
    }
    EXPECT_EQ(WidgetOf(*form)->findChildren<QPlainTextEdit*>().size(), 1) << "the gone memo's view went";

    // The menu is detached before the form goes, as the fixture's destructor would do.
    form->SetMenu(nullptr);
    form.reset();
    EXPECT_EQ(memo.Parent(), nullptr);
    memo.Lines().SetText("still usable");
    memo.SetVisible(true);
    EXPECT_EQ(memo.Lines().Count(), 1);
}

} // namespace
