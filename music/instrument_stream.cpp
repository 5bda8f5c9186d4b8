#include "music/instrument.h"

// Filled in with the music file format.
void TInstrument::SaveToStream(TStream&) {}
void TInstrument::LoadFromStream(TStream&) {}
