/*
 * Sets ExeName at start; at the end, deletes App, nulls it, and clears ExeName.
 */
#include "app/app_unit.h"

#include "app/app.h"
#include "app/path_helpers.h"
#include "platform/lcl/program_path.h"

void AppUnitStart()
{
    ExeName = ProgramExeName();
}

void AppUnitEnd()
{
    if (App) {
        delete App;
        App = nullptr;
    }
    ExeName.clear();
}
