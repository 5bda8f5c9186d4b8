#include "music/music.h"

// Filled in with the audio path; until then an engine has no devices.
void TMusic::OpenDevices() {}

void TMusic::CloseDevices()
{
    DevicesOpen = false;
}
