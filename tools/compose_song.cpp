// Composes the game's song, Sound.Music, into resources/ (or into the folder given as the argument):
// the effect sounds on tracks 0 and 1 and about a minute of looping background music, every sample
// synthesised here. The file is written with the engine's own stream writers and read back to check it.
#include "music/format/checked_load.h"
#include "music/format/file_header.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/lcl/file_stream.h"
#include "tools/song/score.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ZANDROVEL_RESOURCES_DIR;
    const std::string fileName = folder + "/Sound.Music";
    try {
        FillDefaultWave();
        TMusic music(nullptr, false);
        ComposeSong(music);
        {
            TFileStream stream(fileName, fmCreate);
            const TFileHeader header = MakeFileHeader(music.GetTypeName());
            stream.WriteBuffer(header.data(), FileHeaderSize);
            music.SaveToStream(stream);
        }
        TMusic check(nullptr, false);
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        if (!LoadStoredObject(check, stream)) {
            std::fprintf(stderr, "%s does not read back\n", fileName.c_str());
            return EXIT_FAILURE;
        }
        std::printf("%s: %lld bytes\n", fileName.c_str(), static_cast<long long>(stream.Size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", fileName.c_str(), error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
