/*
 * Runs an action's handler and keeps a list of borrowed actions, where null adds are skipped and
 * out-of-range lookups give nullptr.
 */
#include "platform/lcl/actions.h"

bool TAction::Execute()
{
    // Running a copy keeps the handler alive even if it reassigns OnExecute while it runs.
    const TNotifyEvent handler = OnExecute;
    if (!handler)
        return false;
    handler(this);
    return true;
}

void TActionList::Add(TAction* action)
{
    if (action)
        actions_.push_back(action);
}

TAction* TActionList::Actions(int index) const
{
    return index >= 0 && index < ActionCount() ? actions_[size_t(index)] : nullptr;
}
