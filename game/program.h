#pragma once

// The whole program: the units start, the game window runs until it closes,
// the units end and the windows go. Returns the exit code.
int RunProgram();
