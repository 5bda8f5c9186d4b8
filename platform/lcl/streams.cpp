/*
 * Builds all-or-nothing reads and writes and a size query on the derived stream's Read, Write and
 * Seek.
 */
#include "platform/lcl/streams.h"

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

int64_t TStream::Size()
{
    const int64_t position = Position();
    // Size moves to the end and back; a -1 from Seek comes back as the size.
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}
