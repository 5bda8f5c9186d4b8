#include "music/system.h"

// Filled in with the music file format.
void TSystem::SaveToStream(TStream&) {}
void TSystem::LoadFromStream(TStream&) {}
