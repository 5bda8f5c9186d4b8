/*
 * Bounds checks for stored counts and lengths, and block reads and writes split into pieces of at
 * most INT32_MAX bytes, since the stream takes 32-bit counts.
 */
#include "music/format/stream_values.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t MaxCall = std::numeric_limits<int32_t>::max();

} // namespace

void CheckRemaining(TStream& stream, int64_t bytes)
{
    if (bytes < 0)
        throw EFormatError("Negative length in a music record");
    const int64_t position = stream.Position();
    const int64_t size = stream.Size();
    // Written as bytes > size - position rather than position + bytes > size, so the test cannot
    // overflow; a negative position or size is refused as well.
    if (position < 0 || size < 0 || bytes > size - position)
        throw EFormatError("A music record reaches beyond the end of its stream");
}

void CheckRange(int64_t value, int64_t low, int64_t high)
{
    if (value < low || value > high)
        throw EFormatError("A count in a music record is out of range");
}

void ReadBlock(TStream& stream, void* buffer, int64_t bytes)
{
    auto* at = static_cast<uint8_t*>(buffer);
    while (bytes > 0) {
        // For example, 5,368,709,120 bytes go as two calls of 2,147,483,647 and one of
        // 1,073,741,826.
        const auto count = static_cast<int32_t>(std::min(bytes, MaxCall));
        stream.ReadBuffer(at, count);
        at += count;
        bytes -= count;
    }
}

void WriteBlock(TStream& stream, const void* buffer, int64_t bytes)
{
    const auto* at = static_cast<const uint8_t*>(buffer);
    while (bytes > 0) {
        const auto count = static_cast<int32_t>(std::min(bytes, MaxCall));
        stream.WriteBuffer(at, count);
        at += count;
        bytes -= count;
    }
}
