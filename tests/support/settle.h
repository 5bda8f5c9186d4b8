#pragma once
#include "platform/lcl/forms.h"

// Lets the window system deliver what it queued (activations come late).
inline void Settle()
{
    for (int i = 0; i < 5; ++i)
        Application.ProcessMessages();
}
