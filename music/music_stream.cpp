#include "music/music.h"

// Filled in with the music file format.
void TMusic::SaveToStream(TStream&) {}
void TMusic::LoadFromStream(TStream&) {}
void TMusic::MergeFromStream(TStream&) {}
