#include <gtest/gtest.h>

#include <memory>
#include <string>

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
    void TearDown() override { NetCore::InitLibriry(NetConfig{}); }

    std::shared_ptr<RcTest::CapturingLogger> logger = std::make_shared<RcTest::CapturingLogger>();
    uint64_t now = 1000;
    LogLimiter limiter{[this] { return now; }};
};

}  // namespace

TEST_F(LogLimiterTest, AFewLinesPerWindowThenOneSummary) {
    for (int i = 0; i < 100; ++i) limiter.Error("1.2.3.4", "short", "line " + std::to_string(i));
    EXPECT_EQ(logger->Texts("error").size(), std::size_t(LogLimiter::kLinesPerWindow));
    EXPECT_EQ(limiter.SuppressedCount(), 100u - LogLimiter::kLinesPerWindow);

    limiter.Flush();  // the window goes on: nothing yet
    EXPECT_EQ(logger->Texts("error").size(), std::size_t(LogLimiter::kLinesPerWindow));
    now += LogLimiter::kWindowMs;
    limiter.Flush();
    const auto lines = logger->Texts("error");
    ASSERT_EQ(lines.size(), std::size_t(LogLimiter::kLinesPerWindow) + 1);
    EXPECT_EQ(lines.back(), std::to_string(100 - LogLimiter::kLinesPerWindow) + " similar lines suppressed");

    // A new window writes again.
    EXPECT_TRUE(limiter.Error("1.2.3.4", "short", "again"));
}

TEST_F(LogLimiterTest, SourcesAndKindsHaveTheirOwnBudget) {
    for (int i = 0; i < 20; ++i) {
        limiter.Error("a", "short", "a short");
        limiter.Error("b", "short", "b short");
        limiter.Warn("a", "other", "a other");
    }
    EXPECT_EQ(logger->Texts("error").size(), 2u * LogLimiter::kLinesPerWindow);
    EXPECT_EQ(logger->Texts("warn").size(), std::size_t(LogLimiter::kLinesPerWindow));
}

TEST_F(LogLimiterTest, ManySourcesShareOneBudgetBeyondTheTable) {
    for (std::size_t i = 0; i < LogLimiter::kMaxPairs + 1000; ++i)
        limiter.Error("10.0." + std::to_string(i), "short", "x");
    // One line per tracked source, then a few for all the others together.
    EXPECT_EQ(logger->Texts("error").size(), LogLimiter::kMaxPairs + LogLimiter::kLinesPerWindow);
}
