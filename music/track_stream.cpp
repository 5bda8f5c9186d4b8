#include "music/track.h"

// Filled in with the music file format.
void TTrack::SaveToStream(TStream&) {}
void TTrack::LoadFromStream(TStream&) {}
