/*
 * Streams 16-bit stereo PCM into a WAV file. Open writes a 44-byte header whose sizes read as
 * unknown, Write gathers frames into the block and flushes each full one, and Close flushes the
 * rest and, when the file can seek, rewrites the header with the real data size. Write before Open
 * or after Close does nothing; every write error sets failed_, which Close reports.
 */
#include "tools/song/wave_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t HeaderBytes = 44;
constexpr uint32_t BytesPerFrame = 4;
// A size that does not fit the header's 32 bits, or that a pipe never learns, reads as "to the end".
constexpr uint32_t UnknownSize = std::numeric_limits<uint32_t>::max();

// Least significant byte first, as WAV requires whatever the host's byte order.
void PutLittle(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

int16_t SwapBytes(int16_t sample)
{
    const auto bits = static_cast<uint16_t>(sample);
    return static_cast<int16_t>(static_cast<uint16_t>((bits << 8) | (bits >> 8)));
}

void FillHeader(uint8_t* header, int32_t rate, uint32_t dataBytes)
{
    // The RIFF size counts everything after its first 8 bytes: 1000 data bytes give 1036. Sizes
    // too large for 32 bits become UnknownSize instead of wrapping.
    const uint32_t riffBytes = dataBytes > UnknownSize - (HeaderBytes - 8) ? UnknownSize : dataBytes + HeaderBytes - 8;
    std::memcpy(header, "RIFF", 4);
    PutLittle(header + 4, riffBytes, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLittle(header + 16, 16, 4); // format chunk size
    PutLittle(header + 20, 1, 2);  // PCM
    PutLittle(header + 22, 2, 2);  // channels
    PutLittle(header + 24, static_cast<uint32_t>(rate), 4);
    PutLittle(header + 28, static_cast<uint32_t>(rate) * BytesPerFrame, 4); // bytes a second
    PutLittle(header + 32, BytesPerFrame, 2);
    PutLittle(header + 34, 16, 2); // bits a sample
    std::memcpy(header + 36, "data", 4);
    PutLittle(header + 40, dataBytes, 4);
}

} // namespace

TWaveFileWriter::~TWaveFileWriter()
{
    if (file_)
        std::fclose(file_);
}

bool TWaveFileWriter::Open(const std::string& fileName, int32_t rate)
{
    file_ = std::fopen(fileName.c_str(), "wb");
    if (!file_)
        return false;
    // The blocks are written whole; a second buffer would only copy them again.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    rate_ = rate;
    uint8_t header[HeaderBytes];
    FillHeader(header, rate, UnknownSize);
    // A failed header write still returns true here; Close reports it.
    failed_ = std::fwrite(header, 1, sizeof header, file_) != sizeof header;
    return true;
}

void TWaveFileWriter::Write(const TStereoFrame* frames, int32_t count)
{
    if (!file_)
        return;
    while (count > 0) {
        // Takes only what fits: with 16000 frames held and 1000 given, 384 complete the block,
        // which is flushed, and the other 616 start the next one.
        const int32_t taken = std::min(count, BlockFrames - blockCount_);
        std::memcpy(block_ + blockCount_, frames, sizeof(TStereoFrame) * static_cast<size_t>(taken));
        blockCount_ += taken;
        frames += taken;
        count -= taken;
        if (blockCount_ == BlockFrames)
            Flush();
    }
}

bool TWaveFileWriter::Flush()
{
    // Swapping in place is harmless because the block is emptied right after.
    if constexpr (std::endian::native != std::endian::little) {
        for (int32_t f = 0; f < blockCount_; ++f) {
            block_[f].Left = SwapBytes(block_[f].Left);
            block_[f].Right = SwapBytes(block_[f].Right);
        }
    }
    const auto count = static_cast<size_t>(blockCount_);
    if (std::fwrite(block_, sizeof(TStereoFrame), count, file_) != count)
        failed_ = true;
    // Counts the bytes asked for, even when the write fell short.
    dataBytes_ += count * BytesPerFrame;
    blockCount_ = 0;
    return !failed_;
}

bool TWaveFileWriter::Close()
{
    if (!file_)
        return false;
    Flush();
    // A file that cannot seek (a pipe) keeps the header's "to the end".
    if (std::fseek(file_, 0, SEEK_SET) == 0) {
        uint8_t header[HeaderBytes];
        FillHeader(header, rate_, dataBytes_ > UnknownSize ? UnknownSize : static_cast<uint32_t>(dataBytes_));
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header)
            failed_ = true;
    }
    if (std::fclose(file_) != 0)
        failed_ = true;
    // Clearing the handle makes the destructor skip it and a second Close return false.
    file_ = nullptr;
    return !failed_;
}
