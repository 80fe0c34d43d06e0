/*
 * Drives LogLimiter with a clock the tests move by hand and checks which lines it lets through and
 * when it reports the rest. Lines are counted per source and kind within a time window; those
 * beyond the budget are only counted, and a flush turns the count into one summary line. The
 * fixture installs a capturing logger as the network log through NetCore, so the limiter's output
 * can be read back from there. Tests end a window by adding kWindowMs to the clock and calling
 * Flush, or use FlushAll to get the summaries without waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/net/LogLimiter.h"
#include "model/net/NetCore.h"
#include "tests/support/net/CapturingLogger.h"

using MMO::Network::LogLimiter;
using MMO::Network::NetConfig;
using MMO::Network::NetCore;

namespace {

class LogLimiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetConfig config;
        config.m_logger = logger;
        NetCore::InitLibriry(config);
    }
    // Puts a default configuration back, so that later tests do not log into this fixture's
    // logger.
    void TearDown() override { NetCore::InitLibriry(NetConfig{}); }

    std::shared_ptr<RcTest::CapturingLogger> logger = std::make_shared<RcTest::CapturingLogger>();
    uint64_t now = 1000;
    // The limiter asks for the time through this lambda, so a change to now takes effect at its
    // next call. now is declared first and thus has its value before the limiter is built.
    LogLimiter limiter{[this] { return now; }};
};

}  // namespace

TEST_F(LogLimiterTest, AFewLinesPerWindowThenOneSummary) {
    // The clock stands still, so all 100 lines fall into one window. With a budget of 5, as the
    // sink test's numbers give it, 5 are written and 95 counted.
    for (int i = 0; i < 100; ++i) limiter.Error("1.2.3.4", "short", "line " + std::to_string(i));
    EXPECT_EQ(logger->Texts("error").size(), std::size_t(LogLimiter::kLinesPerWindow));
    EXPECT_EQ(limiter.SuppressedCount(), 100u - LogLimiter::kLinesPerWindow);

    limiter.Flush();  // the window goes on: nothing yet
    EXPECT_EQ(logger->Texts("error").size(), std::size_t(LogLimiter::kLinesPerWindow));
    // Exactly one window length is enough to end the window.
    now += LogLimiter::kWindowMs;
    limiter.Flush();
    const auto lines = logger->Texts("error");
    ASSERT_EQ(lines.size(), std::size_t(LogLimiter::kLinesPerWindow) + 1);
    EXPECT_EQ(lines.back(), std::to_string(100 - LogLimiter::kLinesPerWindow) + " similar lines suppressed");

    // A new window writes again.
    EXPECT_TRUE(limiter.Error("1.2.3.4", "short", "again"));
}

TEST_F(LogLimiterTest, SourcesAndKindsHaveTheirOwnBudget) {
    // Three pairs of source and kind get 20 lines each. At 5 lines a pair that makes 10 errors
    // from the two sources and 5 warnings.
    for (int i = 0; i < 20; ++i) {
        limiter.Error("a", "short", "a short");
        limiter.Error("b", "short", "b short");
        limiter.Warn("a", "other", "a other");
    }
    EXPECT_EQ(logger->Texts("error").size(), 2u * LogLimiter::kLinesPerWindow);
    EXPECT_EQ(logger->Texts("warn").size(), std::size_t(LogLimiter::kLinesPerWindow));
}

TEST_F(LogLimiterTest, ManySourcesShareOneBudgetBeyondTheTable) {
    // Each source writes just once and cannot use up a budget of its own, so the lines missing
    // from the total were held back by the shared one.
    for (std::size_t i = 0; i < LogLimiter::kMaxPairs + 1000; ++i)
        limiter.Error("10.0." + std::to_string(i), "short", "x");
    // One line per tracked source, then a few for all the others together.
    EXPECT_EQ(logger->Texts("error").size(), LogLimiter::kMaxPairs + LogLimiter::kLinesPerWindow);
}

// A caller that writes its lines elsewhere counts them through Admit; the
// owner's FlushAll before exit writes the summaries of windows still open.
TEST_F(LogLimiterTest, AdmitCountsLikeWriteAndFlushAllEndsOpenWindows) {
    std::vector<std::string> own;
    for (int i = 0; i < 30; ++i)
        if (limiter.Admit(MMO::Network::LogLevel::Error, "server", "late answer"))
            own.push_back("line " + std::to_string(i));
    // Another kind than the lines above, so their count does not touch this budget: 5 warnings are
    // written and 7 are left for the summary.
    for (int i = 0; i < 12; ++i) limiter.Warn("server", "frame", "bad frame");
    EXPECT_EQ(own.size(), std::size_t(LogLimiter::kLinesPerWindow));
    EXPECT_TRUE(logger->Texts("error").empty());  // Admit writes nothing itself

    limiter.FlushAll();  // mid-window
    EXPECT_EQ(logger->Texts("error"),
              std::vector<std::string>{std::to_string(30 - LogLimiter::kLinesPerWindow) +
                                       " similar lines suppressed"});
    const auto warns = logger->Texts("warn");
    ASSERT_EQ(warns.size(), std::size_t(LogLimiter::kLinesPerWindow) + 1);
    EXPECT_EQ(warns.back(), std::to_string(12 - LogLimiter::kLinesPerWindow) + " similar lines suppressed");

    // Counted once: the end of the window reports only what came after.
    limiter.FlushAll();
    // The window now ends with nothing counted since the flush, so no further summary may appear.
    now += LogLimiter::kWindowMs;
    limiter.Flush();
    EXPECT_EQ(logger->Texts("error").size(), 1u);
    EXPECT_EQ(logger->Texts("warn").size(), std::size_t(LogLimiter::kLinesPerWindow) + 1);
}

TEST_F(LogLimiterTest, ASinkTakesTheLinesInsteadOfTheNetworkLog) {
    std::vector<std::pair<MMO::Network::LogLevel, std::string>> sunk;
    // Shares the fixture's clock but has its own counts and its own output.
    LogLimiter own([this] { return now; }, [&](MMO::Network::LogLevel level,
                                               const std::string& line) { sunk.emplace_back(level, line); });
    for (int i = 0; i < 8; ++i) own.Info("a", "k", "info line");
    own.FlushAll();
    ASSERT_EQ(sunk.size(), std::size_t(LogLimiter::kLinesPerWindow) + 1);
    EXPECT_EQ(sunk.back().first, MMO::Network::LogLevel::Info);
    // 8 lines less the 5 written. The summary goes to the sink as well, at the level of the lines
    // it stands for.
    EXPECT_EQ(sunk.back().second, "3 similar lines suppressed");
    EXPECT_TRUE(logger->Lines().empty());
}
