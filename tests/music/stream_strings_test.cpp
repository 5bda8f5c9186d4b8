/*
 * Checks the stream's string format: a four-byte little-endian count followed by the raw bytes,
 * with zero and carriage-return bytes kept. A bad count must be refused with a format error before
 * the target string is touched.
 */
#include "music/format/stream_strings.h"
#include "music/format/stream_values.h"
#include "platform/lcl/memory_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Bytes(TMemoryStream& stream)
{
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

TEST(StreamStrings, StoredAsACountAndTheBytes)
{
    TMemoryStream stream;
    StreamWriteString("", stream);
    StreamWriteString(std::string("a\0\rb", 4), stream);
    EXPECT_EQ(Bytes(stream), std::string("\0\0\0\0\4\0\0\0a\0\rb", 12));

    stream.SetPosition(0);
    EXPECT_EQ(StreamReadString(stream), "");
    std::string s = "old";
    StreamReadStringTo(s, stream);
    EXPECT_EQ(s, std::string("a\0\rb", 4));
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(StreamStrings, BadCountsAreRefusedBeforeAnythingIsAllocated)
{
    struct Case {
        const char* Name;
        int32_t Count;
    };
    // Four counts that cannot fit: two negatives, and two counts larger than the three bytes that
    // follow, down to one byte too many.
    const Case cases[] = {
        {"negative", -1},
        {"most negative", INT32_MIN},
        {"one beyond the rest", 4},
        {"largest", INT32_MAX},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        WriteValue(stream, c.Count);
        stream.Write("abc", 3);
        stream.SetPosition(0);
        std::string s = "kept";
        EXPECT_THROW(StreamReadStringTo(s, stream), EFormatError) << c.Name;
        // The target still reads "kept", so a refused count leaves it unchanged.
        EXPECT_EQ(s, "kept") << c.Name;
    }
}

TEST(StreamStrings, AStreamEndingInsideTheCountFailsToRead)
{
    TMemoryStream stream;
    stream.Write("\3\0", 2);
    stream.SetPosition(0);
    // A count that is cut short throws a read error, which is a different error from the format
    // error given for a bad count.
    EXPECT_THROW(StreamReadString(stream), EReadError);
}

} // namespace
