#pragma once

// Start and end routines of the music engine.
void MusicUnitStart();
void MusicUnitEnd();
