#include "music/music_collection.h"

// Filled in with the music file format.
void TMusicCollection::SaveToStream(TStream&) {}
void TMusicCollection::LoadFromStream(TStream&) {}
void TMusicCollection::MergeFromStream(TStream&) {}
