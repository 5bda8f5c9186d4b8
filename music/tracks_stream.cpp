#include "music/tracks.h"

// Filled in with the music file format.
void TTracks::SaveToStream(TStream&) {}
void TTracks::LoadFromStream(TStream&) {}
void TTracks::MergeFromStream(TStream&) {}
