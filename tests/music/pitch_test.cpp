/*
 * Checks SemitonesToFrequency and TunedFrequency against a base frequency, mostly 2048.
 * SemitonesToFrequency scales by a stored factor per semitone that falls slightly short of exact
 * equal temperament: twelve semitones give just under double, and minus twelve give just over
 * half. TunedFrequency measures the note from the reference and adds the tuning table's offset for
 * that note's step, counted from the key.
 */
#include "music/pitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Pitch, SemitonesToFrequencyUsesTheStoredFactor)
{
    EXPECT_EQ(SemitonesToFrequency(0, 2048), 2048.0);
    // The result is a hair above 1024, and nearbyint recovers the whole value.
    EXPECT_NEAR(SemitonesToFrequency(-12, 2048), 1024.0000041672, 1e-9);
    EXPECT_EQ(std::nearbyint(SemitonesToFrequency(-12, 2048)), 1024.0);
    const double octave = SemitonesToFrequency(12, 1.0);
    EXPECT_LT(octave, 2.0);
    EXPECT_GT(octave, 2.0 - 1e-7);
    EXPECT_NEAR(SemitonesToFrequency(12, 2048), 4095.99998, 1e-5);
    EXPECT_NEAR(SemitonesToFrequency(7, 2048), 3068.53, 0.01);
}

TEST(Pitch, TunedFrequencyTakesTheStepCountedFromTheKey)
{
    struct Case {
        const char* name;
        int32_t note, ref, key, step;
    };
    // Each case sets one step to -1 semitone and expects the note one semitone lower.
    const Case cases[] = {
        {"one below the key", 59, 60, 60, 23}, {"two cycles below", 36, 60, 60, 0}, {"one cycle above", 84, 60, 60, 0},
        {"25 above", 85, 60, 60, 1},           {"on the key", 60, 60, 60, 0},       {"key 0", 61, 60, 0, 13},
        {"far below", -1000, 60, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double tuning[TuningSteps] = {};
        tuning[c.step] = -1.0;
        EXPECT_DOUBLE_EQ(TunedFrequency(c.note, c.ref, c.key, tuning, 2048),
                         SemitonesToFrequency(c.note - c.ref - 1.0, 2048));
    }
}

TEST(Pitch, TunedFrequencyCases)
{
    const double equal[TuningSteps] = {};
    EXPECT_EQ(TunedFrequency(60, 60, 0, equal, 2048), 2048.0);
    double bent[TuningSteps] = {};
    bent[1] = -1.0;
    // With key 60, note 61 is step 1, so the −1 offset lowers it to the reference pitch, 2048.
    // With key 0 the same note is step 13, which is untuned, so it stays a semitone up at about
    // 2169.78.
    EXPECT_EQ(TunedFrequency(61, 60, 60, bent, 2048), 2048.0);
    EXPECT_NEAR(TunedFrequency(61, 60, 0, bent, 2048), 2169.78, 0.005);
    EXPECT_EQ(std::nearbyint(TunedFrequency(72, 60, 0, equal, 2048)), 4096.0);
    EXPECT_EQ(std::nearbyint(TunedFrequency(67, 60, 0, equal, 2048)), 3069.0);
}

} // namespace
