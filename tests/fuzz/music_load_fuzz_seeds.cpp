// Writes the fuzzer's first inputs into the folder named on the command line:
// a default song without its sine wave, the small song of the format tests,
// and the small song with its tracks' indices at the 32-bit limits, which
// a merge shifts.
#include "tests/music/format_song.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void WriteSeed(const std::string& folder, const char* name, TMusic& music)
{
    std::ofstream(folder + "/" + name, std::ios::binary) << SongFileOf(music);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    auto plain = NewEngine();
    plain->Instruments->Items(0)->FreeSamples();
    WriteSeed(argv[1], "plain.Music", *plain);
    WriteSeed(argv[1], "small.Music", *NewSmallSong());
    auto extreme = NewSmallSong();
    for (int32_t index = 0; index < extreme->Tracks->CountOf(-1); ++index) {
        extreme->Tracks->Items(index)->InstrumentIndex = INT32_MAX;
        extreme->Tracks->Items(index)->SystemIndex = INT32_MAX;
    }
    WriteSeed(argv[1], "extreme.Music", *extreme);
    return 0;
}
