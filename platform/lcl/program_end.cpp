#include "platform/lcl/program_end.h"

#include "platform/host/termination_signals.h"
#include "platform/lcl/forms.h"
#include "platform/lcl/units.h"
#include "platform/wince/thread_priority.h"

namespace {

bool ended = false;

// exit() ends the objects of its own thread first, before any static object
// and before the functions that atexit registered, whenever these were made.
struct TEndOnExit {
    ~TEndOnExit()
    {
        if (ended)
            return;
        NoteTerminationRequest();
        EndProgram();
    }
};

} // namespace

void EndProgram()
{
    KeepStartingPriorityForTheEnd();
    FinalizeUnits();
    Application.FreeForms();
    ended = true;
}

void EndProgramOnExit()
{
    ended = false;
    thread_local TEndOnExit endOnExit;
    static_cast<void>(endOnExit);
}
