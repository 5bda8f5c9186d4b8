#include "music/music_object.h"

// Filled in with the music file format.
void TMusicObject::SaveToStream(TStream&) {}
void TMusicObject::LoadFromStream(TStream&) {}
void TMusicObject::MergeFromStream(TStream&) {}
