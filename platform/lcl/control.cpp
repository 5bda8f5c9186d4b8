/*
 * Holds a control's placement and keeps the control and its form linked. Each setter that affects
 * layout notifies the parent form, and SetParent detaches from the old form before inserting into
 * the new one.
 */
#include "platform/lcl/control.h"

#include "platform/lcl/forms.h"

#include <algorithm>

TControl::~TControl()
{
    // Leaving the form on destruction keeps the form from holding a dangling pointer.
    SetParent(nullptr);
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    SetAlignedBounds(left, top, width, height);
    Invalidate();
}

void TControl::SetAlignedBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
}

void TControl::SetVisible(bool visible)
{
    visible_ = visible;
    Invalidate();
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    Invalidate();
}

void TControl::SetBorderSpacingAround(int32_t around)
{
    around_ = std::max(around, 0);
    Invalidate();
}

void TControl::SetParent(TForm* parent)
{
    if (parent == parent_)
        return;
    if (TForm* old = parent_) {
        // Cleared first, so anything the form calls during removal sees the control already
        // detached.
        parent_ = nullptr;
        old->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_)
        parent_->InsertControl(this);
}

void TControl::Invalidate()
{
    if (parent_)
        parent_->ControlChanged(this);
}
