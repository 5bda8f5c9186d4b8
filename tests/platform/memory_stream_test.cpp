/*
 * Checks TMemoryStream's growth on write, reads that stop at the end, refused counts and seeks,
 * zero-filled gaps, and resizing. Each test builds its own stream and compares sizes, positions or
 * the raw bytes in its memory.
 */
#include "platform/lcl/memory_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

std::string Contents(TMemoryStream& stream)
{
    // Copies exactly Size bytes, so embedded zero bytes are kept in the string.
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

TEST(MemoryStream, GrowsAsItIsWrittenAndReadsBack)
{
    TMemoryStream stream;
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.Size(), 5);
    stream.SetPosition(1);
    std::array<char, 8> buffer{};
    EXPECT_EQ(stream.Read(buffer.data(), 8), 4);
    EXPECT_EQ(std::string(buffer.data(), 4), "ello");
    EXPECT_EQ(stream.Read(buffer.data(), 8), 0);
    // A negative count reads or writes nothing and leaves the size unchanged.
    EXPECT_EQ(stream.Read(buffer.data(), -3), 0);
    EXPECT_EQ(stream.Write("x", -1), 0);
    EXPECT_EQ(stream.Size(), 5);
}

TEST(MemoryStream, SeekingPastTheEndThenWritingFillsTheGapWithZeros)
{
    TMemoryStream stream;
    stream.Write("ab", 2);
    // Seeking is allowed past the end: 2 + 2 = 4, and nothing can be read there.
    EXPECT_EQ(stream.Seek(2, soEnd), 4);
    std::array<char, 1> buffer{};
    EXPECT_EQ(stream.Read(buffer.data(), 1), 0);
    stream.Write("c", 1);
    // Writing at 4 grows the stream to 5, with bytes 2 and 3 filled with zeros.
    EXPECT_EQ(Contents(stream), std::string("ab\0\0c", 5));
}

TEST(MemoryStream, RefusesSeeksBeforeTheStartAndKeepsItsPosition)
{
    TMemoryStream stream;
    stream.Write("abc", 3);
    EXPECT_EQ(stream.Seek(-4, soCurrent), -1);
    // An end offset that overflows is refused like one before the start.
    EXPECT_EQ(stream.Seek(INT64_MAX, soEnd), -1);
    EXPECT_EQ(stream.Position(), 3);
}

TEST(MemoryStream, ReadBufferThrowsOnAShortRead)
{
    TMemoryStream stream;
    stream.Write("abc", 3);
    stream.SetPosition(0);
    std::array<char, 4> buffer{};
    EXPECT_THROW(stream.ReadBuffer(buffer.data(), 4), EReadError);
    // ReadBuffer still takes the 3 bytes available before throwing.
    EXPECT_EQ(stream.Position(), 3);
}

TEST(MemoryStream, SetSizeKeepsTheBytesBelowAndClampsThePosition)
{
    TMemoryStream stream;
    stream.Write("abcdef", 6);
    stream.SetSize(2);
    // Shrinking to 2 pulls the position back from 6 to 2; growing again zero-fills the new bytes.
    EXPECT_EQ(stream.Position(), 2);
    stream.SetSize(4);
    EXPECT_EQ(Contents(stream), std::string("ab\0\0", 4));
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

} // namespace
