#pragma once

// Start routine of the game; the game has no end routine.
void GameUnitStart();
