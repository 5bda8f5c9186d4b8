#pragma once

// The program's end: the units end, then the application frees its windows,
// which outlive App. Each step runs once, so an end entered again, from an
// exit() in its middle, goes on with the steps not done yet.
void EndProgram();

// From now on an exit() on this thread, such as the display library's own
// when the display server goes or kills the window, is a request to end and
// runs EndProgram first: after it the static objects that the end needs go.
void EndProgramOnExit();
