#pragma once

// Start and end routines of the program's units. Units start in program order;
// their end routines run in reverse, also when the program halts early.
using UnitRoutine = void (*)();

void InitializeUnit(UnitRoutine start, UnitRoutine finish);
void FinalizeUnits();

// Ends the program at once with ExitCode; the end routines of the units
// already started still run.
[[noreturn]] void Halt(int exitCode);
