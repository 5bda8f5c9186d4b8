#pragma once
#include "platform/lcl/modal_results.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// A set of dialog buttons, written as {mbOK} or {mbYes, mbNo}.
class TMsgDlgButtons {
public:
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons);
    bool Contains(TMsgDlgBtn button) const { return (bits_ & (1u << button)) != 0; }

private:
    uint32_t bits_ = 0;
};

// Shows a message box with the application's title and blocks until the user
// presses one of its buttons; the result is that button's modal result. A
// terminated application ends the box at once with mrCancel, or shows none.
int32_t MessageDlg(const std::string& text, TMsgDlgType dlgType, TMsgDlgButtons buttons, int32_t helpContext);

// What a shown message box holds, read back from the box itself.
struct TMessageDlgView {
    std::string Caption;
    std::string Text;
    TMsgDlgType DlgType;
    std::vector<TMsgDlgBtn> Buttons; // in the order the box shows them
};

// Lets tests take the user's part: while a watcher is set, each box still
// opens and runs its own loop, and the watcher is called from inside that
// loop with what the box shows; the box then closes as if the button the
// watcher returns (or, when the box lacks it, its first button) was pressed.
using TMessageDlgWatcher = std::function<TMsgDlgBtn(const TMessageDlgView&)>;
void SetMessageDlgWatcher(TMessageDlgWatcher watcher);
