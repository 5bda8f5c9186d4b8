/*
 * Checks MakeFileHeader and FileHeaderMatches on TFileHeader, the fixed byte array at the head of
 * a song file. A made header is the signature, a blank and the type name, followed by zeros.
 * Matching compares only up to the first zero byte, or the whole header when it holds no zero.
 */
#include "music/format/file_header.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TFileHeader HeaderOf(const std::string& bytes)
{
    // Bytes past the string stay zero, and copying stops at the header's size. A short string
    // therefore gives a zero-terminated header.
    TFileHeader header{};
    for (size_t i = 0; i < bytes.size() && i < header.size(); ++i)
        header[i] = static_cast<uint8_t>(bytes[i]);
    return header;
}

TEST(FileHeader, SongHeaderIsTheSignatureTheTypeNameAndZeros)
{
    const TFileHeader header = MakeFileHeader("Music");
    // The signature, the blank and "Music" take the first 18 bytes. Every byte from 18 on is zero.
    EXPECT_EQ(std::string(header.begin(), header.begin() + 18), "Quibrantelox Music");
    for (size_t i = 18; i < header.size(); ++i)
        EXPECT_EQ(header[i], 0) << "byte " << i;
    EXPECT_TRUE(FileHeaderMatches(header, "Music"));
}

TEST(FileHeader, MatchesUpToTheFirstZeroByteOnly)
{
    struct Case {
        const char* Name;
        TFileHeader Header;
        bool Matches;
    };
    TFileHeader trailing = MakeFileHeader("Music");
    // Byte 18 stays zero and everything after it is filled with 0xA5. It must still match.
    for (size_t i = 19; i < trailing.size(); ++i)
        trailing[i] = 0xA5;
    const Case cases[] = {
        {"bytes after the zero are not looked at", trailing, true},
        {"type name in lower case", HeaderOf("Quibrantelox music"), false},
        {"blank before the zero", HeaderOf("Quibrantelox Music "), false},
        {"another type name", HeaderOf("Quibrantelox Tracks"), false},
        {"signature without its blank", HeaderOf("QuibranteloxMusic"), false},
        {"type name cut short", HeaderOf("Quibrantelox Musi"), false},
        {"no zero byte: compared whole", HeaderOf("Quibrantelox MusicMusicMusicMusic"), false},
        {"all zero", TFileHeader{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileHeaderMatches(c.Header, "Music"), c.Matches) << c.Name;
}

TEST(FileHeader, ThirtyTwoNonZeroBytesMatchOnlyATypeThatFillsTheHeader)
{
    // With all 32 bytes nonzero, the type must fill the 19 bytes after the 13-byte signature and
    // blank. A type one character shorter fails.
    const std::string full = "Quibrantelox ABCDEFGHIJKLMNOPQRS";
    ASSERT_EQ(full.size(), 32u);
    EXPECT_FALSE(FileHeaderMatches(HeaderOf(full), "Music"));
    EXPECT_TRUE(FileHeaderMatches(HeaderOf(full), "ABCDEFGHIJKLMNOPQRS"));
    EXPECT_FALSE(FileHeaderMatches(HeaderOf(full), "ABCDEFGHIJKLMNOPQR"));
}

} // namespace
