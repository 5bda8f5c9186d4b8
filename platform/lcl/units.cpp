#include "platform/lcl/units.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<UnitRoutine>& EndRoutines()
{
    static std::vector<UnitRoutine> routines;
    return routines;
}

} // namespace

void InitializeUnit(UnitRoutine start, UnitRoutine finish)
{
    // The end routine is registered first so that a start that halts part-way
    // is still finished.
    EndRoutines().push_back(finish);
    if (start)
        start();
}

void FinalizeUnits()
{
    auto& routines = EndRoutines();
    while (!routines.empty()) {
        const UnitRoutine finish = routines.back();
        routines.pop_back();
        if (finish)
            finish();
    }
}

void Halt(int exitCode)
{
    FinalizeUnits();
    std::exit(exitCode);
}
