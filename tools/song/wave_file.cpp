#include "tools/song/wave_file.h"

#include <fstream>

namespace {

void Put(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

bool WriteWaveFile(const std::string& fileName, int32_t rate, const std::vector<TStereoFrame>& frames)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    const auto dataBytes = static_cast<uint32_t>(frames.size() * sizeof(TStereoFrame));
    out.write("RIFF", 4);
    Put(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    Put(out, 16, 4); // format chunk size
    Put(out, 1, 2);  // PCM
    Put(out, 2, 2);  // channels
    Put(out, static_cast<uint32_t>(rate), 4);
    Put(out, static_cast<uint32_t>(rate) * 4, 4); // bytes a second
    Put(out, 4, 2);  // bytes a frame
    Put(out, 16, 2); // bits a sample
    out.write("data", 4);
    Put(out, dataBytes, 4);
    for (const TStereoFrame& frame : frames) {
        Put(out, static_cast<uint16_t>(frame.Left), 2);
        Put(out, static_cast<uint16_t>(frame.Right), 2);
    }
    return static_cast<bool>(out);
}
