/*
 * Tests the modal message box by installing a watcher that receives what each box would show and
 * returns the button to press, so no window appears. The fixture's Answer installs that watcher
 * and records every view in shown, and TearDown removes it after each test. Tests then compare the
 * recorded text, caption, type and buttons with the result code MessageDlg returns.
 */
#include "platform/lcl/dialogs.h"
#include "platform/lcl/forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class MessageDlgTest : public testing::Test {
protected:
    // The watcher lambda captures this, so it must be removed before the fixture and its vector
    // are destroyed.
    void TearDown() override { SetMessageDlgWatcher(nullptr); }

    // Confirms every box with Answer and keeps what each one showed.
    void Answer(TMsgDlgBtn answer)
    {
        // Each call replaces any earlier watcher, but earlier views stay in shown.
        SetMessageDlgWatcher([this, answer](const TMessageDlgView& view) {
            shown.push_back(view);
            return answer;
        });
    }

    std::vector<TMessageDlgView> shown;
};

TEST_F(MessageDlgTest, ErrorBoxShowsItsTextAndOneOkButton)
{
    Application.SetTitle("zandrovel");
    Answer(mbOK);
    EXPECT_EQ(MessageDlg("Wrong file format for Music!", mtError, {mbOK}, 0), mrOk);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Wrong file format for Music!");
    EXPECT_EQ(shown[0].Caption, "zandrovel");
    EXPECT_EQ(shown[0].DlgType, mtError);
    EXPECT_EQ(shown[0].Buttons, std::vector<TMsgDlgBtn>{mbOK});
}

TEST_F(MessageDlgTest, ResultIsThePressedButton)
{
    struct Case {
        TMsgDlgBtn Answer;
        int32_t Result;
    };
    // The third case answers with a button the box lacks; the test expects mrYes, the result of
    // the box's first button.
    for (const Case& c : {Case{mbYes, mrYes}, Case{mbNo, mrNo}, Case{mbCancel, mrYes}}) {
        SCOPED_TRACE(c.Answer);
        Answer(c.Answer);
        EXPECT_EQ(MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo}, 0), c.Result)
            << "a button the box lacks presses its first one";
    }
    // shown is never cleared between Answer calls, so this loop checks all three recorded boxes.
    for (const TMessageDlgView& view : shown) {
        EXPECT_EQ(view.DlgType, mtConfirmation);
        EXPECT_EQ(view.Buttons, (std::vector<TMsgDlgBtn>{mbYes, mbNo}));
    }
}

TEST_F(MessageDlgTest, TextIsShownAsItStands)
{
    Answer(mbOK);
    MessageDlg("<b>Tracks</b> & more", mtWarning, {mbOK}, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "<b>Tracks</b> & more");
    EXPECT_EQ(shown[0].DlgType, mtWarning);
}

} // namespace
