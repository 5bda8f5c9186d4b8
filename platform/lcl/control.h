#pragma once
#include "platform/lcl/classes.h"

#include <cstdint>

class QPainter;
class QWidget;
class TForm;

// How a control is placed on its parent: alClient fills the parent's client
// area, less the control's border spacing on each side.
enum TAlign : int32_t { alNone, alClient };

// A control on a form's client area: bounds in client coordinates, visibility
// and alignment. A control that has no parent shows nowhere. Whichever of the
// control and its form goes first, the other lets go of it.
class TControl : public TObject {
public:
    TControl() = default;
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Negative sizes become 0. An aligned control on a form keeps the bounds
    // its alignment gives it.
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // The gap on each side between an aligned control and its parent's edges.
    int32_t BorderSpacingAround() const { return around_; }
    void SetBorderSpacingAround(int32_t around);

    TForm* Parent() const { return parent_; }
    void SetParent(TForm* parent);

protected:
    // The form places the control again and shows it at its next paint.
    void Invalidate();

private:
    friend class TForm;
    // Paints the control, in client coordinates; widget controls paint themselves.
    virtual void Paint(QPainter&) {}
    // The parent's widget (nullptr: no parent any more) and where its client area starts.
    virtual void Place(QWidget*, int32_t) {}
    void SetAlignedBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool visible_ = true;
    TAlign align_ = alNone;
    int32_t around_ = 0;
    TForm* parent_ = nullptr;
};
