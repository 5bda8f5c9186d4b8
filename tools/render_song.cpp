// Plays a song file offline the way the game plays it and writes what the engine renders as a WAV file,
// for listening to and measuring:
//   render_song <music file> <wav file> [sample rate] [seconds] [game]
// The song is started again whenever it has ended, at most one game step later, as the game does. With
// "game" the game's own sounds join in: the engine hum renewed every third step with a changing volume,
// pan and detune, bursts of laser fire and now and then an explosion.
#include "music/format/checked_load.h"
#include "music/kernel_settings.h"
#include "music/music.h"
#include "platform/lcl/file_stream.h"
#include "platform/lcl/memory_stream.h"
#include "tools/song/game_player.h"
#include "tools/song/wave_file.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

namespace {

// The file is read whole and parsed from memory.
bool LoadSong(TMusic& music, const std::string& fileName)
{
    TMemoryStream memory;
    {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        const int64_t size = file.Seek(0, soEnd);
        if (size < 0 || size > INT32_MAX)
            return false;
        memory.SetSize(size);
        file.Seek(0, soBeginning);
        if (file.Read(memory.Memory(), static_cast<int32_t>(size)) != size)
            return false;
    }
    return LoadStoredObject(music, memory);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <music file> <wav file> [sample rate] [seconds] [game]\n", argv[0]);
        return EXIT_FAILURE;
    }
    const int32_t rate = argc > 3 ? std::atoi(argv[3]) : DefaultSampleRate;
    const int32_t seconds = argc > 4 ? std::atoi(argv[4]) : 70;
    const bool sounds = argc > 5 && std::string(argv[5]) == "game";
    if (rate < MinSampleRate || rate > MaxSampleRate || seconds <= 0) {
        std::fprintf(stderr, "sample rate %d..%d, seconds above 0\n", MinSampleRate, MaxSampleRate);
        return EXIT_FAILURE;
    }
    try {
        SampleRate = static_cast<uint16_t>(rate);
        FramesPerBuffer = rate / BuffersPerSecond;
        FillDefaultWave();
        auto music = std::make_unique<TMusic>(nullptr, false);
        if (!LoadSong(*music, argv[1])) {
            std::fprintf(stderr, "%s: not a sound song file\n", argv[1]);
            return EXIT_FAILURE;
        }
        TWaveFileWriter wave;
        if (!wave.Open(argv[2], rate)) {
            std::fprintf(stderr, "%s: cannot write\n", argv[2]);
            return EXIT_FAILURE;
        }
        TGamePlayer game(*music, sounds);
        TStereoFrame buffer[MaxFramesPerBuffer];
        for (int32_t index = 0; index < seconds * BuffersPerSecond; ++index)
            wave.Write(buffer, game.RenderBuffer(buffer));
        if (!wave.Close()) {
            std::fprintf(stderr, "%s: cannot write\n", argv[2]);
            return EXIT_FAILURE;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
