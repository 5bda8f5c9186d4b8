/*
 * Checks TransposeNote against a table of fixed cases, against WalkedNote (a one-move-at-a-time
 * reference) over a wide range of notes and steps, and checks the two step tables it uses. In the
 * reference, a non-negative note whose pitch class has its bit set in WhiteKeyMask makes one table
 * move for every two steps, rounding up. Every other note simply adds the steps. Every result is
 * clamped to 0..127.
 */
#include "music/transpose_note.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One row of the parameterised table: the arguments for TransposeNote and the note it must return.
// The NamedCase part holds the label each row is written with, and CaseName() is the suite's name
// generator.
struct TransposeCase : NamedCase {
    int32_t note;
    int32_t steps;
    bool diatonic;
    int32_t expected;
};

class TransposeNoteTest : public testing::TestWithParam<TransposeCase> {};

TEST_P(TransposeNoteTest, GivesTheNoteItMovesTo)
{
    const TransposeCase& c = GetParam();
    EXPECT_EQ(TransposeNote(c.note, c.steps, c.diatonic), c.expected)
        << "TransposeNote(" << c.note << ", " << c.steps << ", " << c.diatonic << ")";
}

// The rows cover several edges. A zero step count still clamps (200 gives 127 and -4 gives 0).
// Black keys and negative notes add plainly. Steps of INT_MAX or INT_MIN, and notes near INT_MAX,
// must clamp instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Cases, TransposeNoteTest,
                         testing::Values(TransposeCase{{"CUpOneWhiteKey"}, 60, 2, true, 62},
                                         TransposeCase{{"EUpOneStepIsF"}, 64, 1, true, 65},
                                         TransposeCase{{"BUpIsTheNextC"}, 71, 2, true, 72},
                                         TransposeCase{{"CDownIsB"}, 60, -1, true, 59},
                                         TransposeCase{{"DDownTwoWhiteKeys"}, 62, -3, true, 59},
                                         TransposeCase{{"BlackKeyAddsPlainly"}, 61, 2, true, 63},
                                         TransposeCase{{"SevenStepsAreFourWhiteKeys"}, 60, 7, true, 67},
                                         TransposeCase{{"NoStepsStillClampsHigh"}, 200, 0, false, 127},
                                         TransposeCase{{"PlainClampsLow"}, 5, -10, false, 0},
                                         TransposeCase{{"WhiteWalkBelowZeroGivesZero"}, 0, -3, true, 0},
                                         TransposeCase{{"NoStepsStillClampsLow"}, -4, 0, true, 0},
                                         TransposeCase{{"NegativeNoteAddsPlainly"}, -2, 5, true, 3},
                                         TransposeCase{{"NotDiatonicAddsSemitones"}, 60, 7, false, 67},
                                         TransposeCase{{"WhiteWalkAboveTopClamps"}, 120, 20, true, 127},
                                         TransposeCase{{"HugeStepsUpClamp"}, 60, INT_MAX, true, 127},
                                         TransposeCase{{"HugeStepsDownReachZero"}, 125, INT_MIN, true, 0},
                                         TransposeCase{{"HugeNoteDownStaysHigh"}, INT_MAX - 8, -100, true, 127},
                                         TransposeCase{{"PlainSumDoesNotWrap"}, 200, INT_MAX, false, 127},
                                         TransposeCase{{"PlainDifferenceDoesNotWrap"}, -200, INT_MIN, false, 0}),
                         CaseName());

// The white-key walk one step at a time, as the rule states it.
int32_t WalkedNote(int32_t note, int32_t steps)
{
    // The note >= 0 test comes first because % on a negative note gives a negative remainder,
    // which would shift by a negative amount.
    const bool white = note >= 0 && ((WhiteKeyMask >> (note % 12)) & 1);
    if (steps > 0 && white) {
        while (steps > 0) {
            // Each move uses up two steps, so an odd count still makes a last move. Seven steps
            // from 60 make four moves, C to D to E to F to G, and land on 67.
            steps -= 2;
            note += DiatonicUp[note % 12];
        }
    } else if (steps < 0 && white) {
        while (steps < 0) {
            steps += 2;
            note += DiatonicDown[note % 12];
            // The walk stops as soon as it falls below zero, where note % 12 could no longer index
            // the table. The clamp below then gives 0; for example, 0 down 3 gives 0.
            if (note < 0)
                break;
        }
    } else {
        // Black keys, negative notes and zero steps move by plain semitones.
        note += steps;
    }
    return note < 0 ? 0 : note > 127 ? 127 : note;
}

TEST(TransposeNote, LongWalksLandWhereTheStepwiseWalkLands)
{
    // The range takes in notes above 127 and step counts many octaves long, so any shortcut
    // TransposeNote takes must land where the stepwise walk lands. ASSERT stops at the first
    // mismatch instead of printing thousands of them.
    for (int32_t note = 0; note <= 140; ++note)
        for (int32_t steps = -300; steps <= 300; ++steps)
            ASSERT_EQ(TransposeNote(note, steps, true), WalkedNote(note, steps)) << note << " by " << steps;
}

TEST(TransposeNote, WhiteKeyTablesStepFromWhiteKeyToWhiteKey)
{
    // For each of the 12 pitch classes, a black key must have zero in both tables. A white key's
    // up and down entries must each reach another white key. The +12 keeps the operand of %
    // non-negative when the down entry is negative.
    for (int32_t c = 0; c < 12; ++c) {
        if (!((WhiteKeyMask >> c) & 1)) {
            EXPECT_EQ(DiatonicUp[c], 0) << c;
            EXPECT_EQ(DiatonicDown[c], 0) << c;
            continue;
        }
        EXPECT_TRUE((WhiteKeyMask >> ((c + DiatonicUp[c]) % 12)) & 1) << c;
        EXPECT_TRUE((WhiteKeyMask >> ((c + 12 + DiatonicDown[c]) % 12)) & 1) << c;
    }
}

} // namespace
