/*
 * Checks the word, replacement and random-string helpers against worked cases. The word tests
 * split on a comma set and check 1-based start and end positions, where negative word numbers
 * count from the end. The replacement cases show how the search goes on after each change. The
 * random tests pin the clock through a fixture, because the helpers seed from the tick count, so
 * draws repeat.
 */
#include "app/random.h"
#include "app/string_helpers.h"

#include "platform/wince/tick_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

// The only delimiter for the word cases; a comma at the start, at the end or next to another comma
// makes an empty word.
const TCharSet comma = CharSet({','});
// Sentinel for a position the helper gives no fixed value for, so that check is skipped.
constexpr int32_t missing = -999;

struct WordCase {
    const char* s;
    int32_t n;
    int32_t startPos; // missing where no position is promised
    int32_t endPos;
    const char* word;
};

TEST(WordHelpers, WordPositionAndExtractWordAt)
{
    // An empty word reports endPos one less than startPos: ",ab" word 1 gives 1,0 and "a,,b" word
    // 2 gives 3,2. Word 0, a word past the last one, and INT32_MAX all give startPos one past the
    // length (6 for "ab,cd") and an empty word. Counting back past the first word gives endPos 0.
    const WordCase cases[] = {
        {"ab,cd", 1, 1, 2, "ab"},
        {"ab,cd", 2, 4, 5, "cd"},
        {"ab,cd", 3, 6, missing, ""},
        {"ab,cd", -1, 4, 5, "cd"},
        {"ab,cd", -2, 1, 2, "ab"},
        {"ab,cd", -3, missing, 0, ""},
        {"ab,cd", 0, 6, missing, ""},
        {"ab,", 2, 4, missing, ""},
        {"ab,", -1, 4, 3, ""},
        {",ab", 1, 1, 0, ""},
        {",ab", -2, missing, 0, ""},
        {"a,,b", 2, 3, 2, ""},
        {"a,,b", 3, 4, 4, "b"},
        {"abc", 1, 1, 3, "abc"},
        {"abc", -1, 1, 3, "abc"},
        {"", 1, 1, missing, ""},
        {"ab,cd", INT32_MIN, missing, 0, ""},
        {"ab,cd", INT32_MAX, 6, missing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "S='" << c.s << "' N=" << c.n);
        // Both outputs start at a value no case expects, so a position the call leaves unwritten
        // fails its check.
        int32_t startPos = 12345, endPos = 12345;
        WordPosition(c.s, c.n, comma, startPos, endPos);
        if (c.startPos != missing) {
            EXPECT_EQ(startPos, c.startPos);
        }
        if (c.endPos != missing) {
            EXPECT_EQ(endPos, c.endPos);
        }
        EXPECT_EQ(ExtractWordAt(c.s, c.n, comma, false), c.word);
    }
}

TEST(WordHelpers, ExtractFromWord)
{
    // Positive N returns the text from the Nth word to the end. Negative N returns the text from
    // the start through the |N|th word from the end, so -2 on "ab,cd,ef" gives "ab,cd". Zero, or a
    // number past either end, gives "".
    const struct {
        int32_t n;
        const char* result;
    } cases[] = {{1, "ab,cd,ef"}, {2, "cd,ef"}, {3, "ef"}, {4, ""},         {0, ""},        {-1, "ab,cd,ef"},
                 {-2, "ab,cd"},   {-3, "ab"},   {-4, ""},  {INT32_MIN, ""}, {INT32_MAX, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExtractFromWord("ab,cd,ef", c.n, comma, false), c.result) << "N=" << c.n;
}

TEST(WordHelpers, TrimRemovesControlsAndBlanksAtBothEndsOnly)
{
    // With trimming on, blanks and control characters go only at the two ends, so the inner "\r\n"
    // survives. With trimming off, the word comes back exactly as it stands.
    EXPECT_EQ(ExtractWordAt(" \t a \r\n b\n ,x", 1, comma, true), "a \r\n b");
    EXPECT_EQ(ExtractWordAt(" \t a ,x", 1, comma, false), " \t a ");
}

TEST(WordHelpers, StoredTextSplitsIntoNameAndComment)
{
    const TCharSet cr = CharSet({'\r'});
    // The split is on CR alone, so each later word starts with the LF. Word 1 " Lead " trims to
    // "Lead". From word 2 on, the text "\nfirst line\r\nsecond line \r\n" trims to the two inner
    // lines.
    const std::string text = " Lead \r\nfirst line\r\nsecond line \r\n";
    EXPECT_EQ(ExtractWordAt(text, 1, cr, true), "Lead");
    EXPECT_EQ(ExtractFromWord(text, 2, cr, true), "first line\r\nsecond line");
    EXPECT_EQ(ExtractWordAt("All name", 1, cr, true), "All name");
    EXPECT_EQ(ExtractFromWord("All name", 2, cr, true), "");
}

struct ReplaceCase {
    const char* s;
    const char* oldText;
    const char* newText;
    bool caseSensitive;
    const char* result;
};

TEST(TextReplacement, SearchStartsAgainAtTheBeginning)
{
    // Each replacement starts the search again at the start, so "aab" becomes "ab" and then "b",
    // and "aabb" shrinks to "". An empty old text changes nothing, and replacing a text with
    // itself ends instead of looping.
    const ReplaceCase cases[] = {
        {"aab", "ab", "b", true, "b"},
        {"aabb", "ab", "", true, ""},
        {"xAbx", "ab", "Q", false, "xQx"},
        {"xAbx", "ab", "Q", true, "xAbx"},
        {"abc", "", "Q", true, "abc"},
        {"abab", "ab", "ab", false, "abab"},
        // The inserted text holds the old one: the search goes on behind it.
        {"abab", "ab", "xaby", true, "xabyxaby"},
        {"aB-Ab", "ab", "AB", false, "AB-AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAllText(c.s, c.oldText, c.newText, c.caseSensitive), c.result)
            << "S='" << c.s << "' old='" << c.oldText << "' new='" << c.newText << "'";
    // Case-insensitive deletion removes both "B" and "b".
    EXPECT_EQ(DeleteAllText("a.B.b", "b", false), "a..");
}

class RandomStrings : public testing::Test {
protected:
    // Every test in this fixture starts on a manual clock at tick 1000, and the tests below use
    // that tick as the seed.
    void SetUp() override { UseManualClock(true, 1000); }
    void TearDown() override { UseManualClock(false); }
};

TEST_F(RandomStrings, DigitsKeepLeadingZerosAndRepeatWithinOneTick)
{
    const TCharSet digits = CharRange('0', '9');
    bool sawLeadingZero = false;
    for (uint32_t tick = 0; tick < 200; ++tick) {
        UseManualClock(true, tick);
        const std::string id = RandomStringFromSet(digits, 4);
        ASSERT_EQ(id.size(), 4u);
        for (char c : id)
            ASSERT_TRUE(c >= '0' && c <= '9') << id;
        sawLeadingZero = sawLeadingZero || id[0] == '0';
        // Two draws on the same tick must match, since each draw seeds from the tick count.
        EXPECT_EQ(RandomStringFromSet(digits, 4), id) << "same tick, same string";
    }
    EXPECT_TRUE(sawLeadingZero);
}

TEST_F(RandomStrings, ZeroCountStillReseeds)
{
    // RandomString with count 0 still reseeds from the clock at tick 1000, so the draw after it
    // equals the one after RandSeed(1000).
    RandSeed(77);
    Random(1000);
    EXPECT_EQ(RandomString("abc", 0), "");
    const int32_t afterReseed = Random(1000000);
    RandSeed(1000);
    EXPECT_EQ(Random(1000000), afterReseed);
}

TEST_F(RandomStrings, CodeZeroIsNeverDrawnAndEmptyAlphabetGivesNothing)
{
    TCharSet set = CharSet({'a'});
    // Code 0 is in the set but is never drawn, so a set holding only code 0 counts as empty.
    set.set(0);
    EXPECT_EQ(RandomStringFromSet(set, 50), std::string(50, 'a'));
    TCharSet onlyZero;
    onlyZero.set(0);
    EXPECT_EQ(RandomStringFromSet(onlyZero, 3), "");
    EXPECT_EQ(RandomString("", 5), "");
}

TEST(RandomGenerator, RangeAndTwoThreadsAtOnce)
{
    // Any limit of 1 or less gives 0.
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);
    EXPECT_EQ(Random(1), 0);
    auto draw = [] {
        for (int i = 0; i < 20000; ++i) {
            const int32_t value = Random(7);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, 7);
        }
    };
    // Two threads draw at once, and each value must stay in [0,7).
    std::thread other(draw);
    draw();
    other.join();
}

} // namespace
