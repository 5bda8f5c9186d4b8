#pragma once
#include "platform/lcl/control.h"
#include "platform/lcl/string_lines.h"

#include <cstdint>
#include <memory>

class QPlainTextEdit;

enum TScrollStyle : int32_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : int32_t { bsNone, bsSingle };

// A text view of lines. Its scroll bars are shown always when asked for and
// never otherwise; long lines wrap at the right edge. The lines show as
// UTF-8, the class library's 8-bit text.
class TMemo : public TControl {
public:
    TMemo();
    ~TMemo() override;

    TStrings& Lines() { return lines_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle scrollBars);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle borderStyle);

private:
    void Place(QWidget* parent, int32_t clientTop) override;
    void ApplyStyle();
    void ShowLines();

    TStrings lines_;
    bool readOnly_ = false;
    TScrollStyle scrollBars_ = ssNone;
    TBorderStyle borderStyle_ = bsSingle;
    // Made on the parent's widget while the memo has a parent.
    std::unique_ptr<QPlainTextEdit> view_;
};
