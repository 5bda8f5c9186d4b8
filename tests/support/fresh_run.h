#pragma once
#include <gtest/gtest.h>

#include <string>

// While it lives, a death test runs in a fresh start of the test program, so
// that what a process sets up only once (its signal handlers, its window
// socket, a message it reports once) is new there.
class TFreshRunDeathTests {
public:
    TFreshRunDeathTests() : saved_(GTEST_FLAG_GET(death_test_style)) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    ~TFreshRunDeathTests() { GTEST_FLAG_SET(death_test_style, saved_); }
    TFreshRunDeathTests(const TFreshRunDeathTests&) = delete;
    TFreshRunDeathTests& operator=(const TFreshRunDeathTests&) = delete;

private:
    std::string saved_;
};
