// The waits between connection attempts.
#include <gtest/gtest.h>

#include <vector>

#include "client/ReconnectBackoff.h"

using MMO::Client::Vantor::ReconnectBackoff;

// The first attempt waits 0 s, the next 1 s, and each later wait doubles until 32 would pass the
// cap and becomes 30.
TEST(ReconnectBackoffTest, WaitsDoubleFromOneSecondUpToThirtyWhileAttemptsFail) {
    ReconnectBackoff b;
    std::vector<double> waits;
    double now = 0;
    for (int i = 0; i < 9; ++i) {
        const double wait = b.NextWait(now);
        waits.push_back(wait);
        now += wait + 0.5;  // each attempt fails half a second later
    }
    EXPECT_EQ(waits, (std::vector<double>{0, 1, 2, 4, 8, 16, 30, 30, 30}));
    EXPECT_EQ(b.Attempts(), 9);
}

// Three failed attempts have used the waits 0, 1 and 2, so the next would be 4. A connection up
// for 29.9 s keeps that 4, while one up for 30 s resets the wait to 0.
TEST(ReconnectBackoffTest, AConnectionThatStaysUpEndsTheBackOffOneThatDropsAtOnceDoesNot) {
    const struct {
        double upFor;
        double expected;
    } cases[] = {{0.1, 4}, {29.9, 4}, {30, 0}, {300, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upFor);
        ReconnectBackoff b;
        double now = 0;
        for (int i = 0; i < 3; ++i) now += b.NextWait(now) + 0.5;  // 0, 1, 2
        b.Connected(now);
        now += c.upFor;
        EXPECT_EQ(b.NextWait(now), c.expected);
    }
}
