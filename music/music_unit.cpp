/*
 * Loads the kernel settings at start and saves them at end.
 */
#include "music/music_unit.h"

#include "music/kernel_settings.h"

void MusicUnitStart()
{
    LoadKernelSettings();
}

void MusicUnitEnd()
{
    SaveKernelSettings();
}
