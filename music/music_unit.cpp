#include "music/music_unit.h"

#include "app/random.h"

void MusicUnitStart()
{
    Randomize();
}

void MusicUnitEnd()
{
}
