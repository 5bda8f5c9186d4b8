#include "music/music.h"

#include "platform/lcl/file_exists.h"

// The devices are closed while the song is read, so the audio callback never
// sees it half replaced, and opened again after every attempt, also when the
// file cannot be opened; that error then goes on to the caller.
std::string TMusic::LoadFromFile(const std::string& fileName)
{
    if (!fileName.empty())
        FileName = fileName;
    if (!FileExists(FileName))
        return "";
    CloseDevices();
    std::string name;
    try {
        name = ReadFile(FileName);
    } catch (...) {
        OpenDevices();
        throw;
    }
    OpenDevices();
    Modified = false;
    return name;
}
