/*
 * Exercises the captured log text and the two network loggers. The captured log appends one
 * formatted entry at a time and measures itself in UTF-16 units. When an entry would take it past
 * the cap, the text collected so far gives way to a short marker. The logger tests make a test
 * context current first, so what the loggers write can be read back from that context's log.
 */
#include <gtest/gtest.h>

#include "app/entry/CapturedLog.h"
#include "app/entry/NetLoger.h"
#include "tests/support/engine/TestContext.h"

namespace {

using Oradun::Engine::ELogType;

TEST(CapturedLogTest, EntriesByLevel) {
    struct Case {
        ELogType level;
        float time;
        const char* message;
        const char* stack;
        const char* text;
    };
    // The stack is kept, on its own line and closed by a line feed, for Error, Assert and
    // Exception. Log and Warning drop it, which is why the second row passes "ignored" and expects
    // no trace of it.
    const Case cases[] = {
        {ELogType::Log, 0.0f, "hello", "", "\n0: Log: hello"},
        {ELogType::Warning, 1.5f, "careful", "ignored", "\n1.5: Warning: careful"},
        {ELogType::Error, 2.25f, "broken", "at Pump", "\n2.25: Error: broken\nat Pump\n"},
        {ELogType::Assert, 3.0f, "a", "s", "\n3: Assert: a\ns\n"},
        {ELogType::Exception, 0.1f, "boom", "Routine x: std::runtime_error",
         "\n0.1: Exception: boom\nRoutine x: std::runtime_error\n"},
    };
    for (const auto& c : cases) {
        CapturedLog log;
        log.Append(c.time, c.level, c.message, c.stack);
        EXPECT_EQ(log.Text(), c.text);
        // Byte size and unit count agree here only because every expected text is ASCII.
        EXPECT_EQ(log.Units(), std::string(c.text).size());
    }
}

TEST(CapturedLogTest, ExactlyTheCapIsKeptOneUnitMoreRestarts) {
    const std::string head = "\n0: Log: ";                          // 9 units
    for (const char* filler : {"x", "\xC3\xA9", "\xE2\x82\xAC"}) {  // 1 unit each, 1 to 3 bytes
        std::string message;
        // 40000 - 9 leaves room for 39991 fillers, so head and message fill the cap exactly. With
        // the three-byte filler that is far more than 40000 bytes, so counting bytes would restart
        // too early.
        for (size_t i = 0; i < CapturedLog::kMaxUnits - head.size(); ++i) message += filler;
        CapturedLog log;
        log.Append(0.0f, ELogType::Log, message, "");
        EXPECT_EQ(log.Units(), 40000u);
        EXPECT_EQ(log.Text(), head + message);
        // Even an empty message costs its 9-unit head, giving 40009. The entry that overflows is
        // not kept either: only the marker remains.
        log.Append(0.0f, ELogType::Log, "", "");  // 9 more
        EXPECT_EQ(log.Text(), "...clear\n\n");
        CapturedLog over;
        over.Append(0.0f, ELogType::Log, message + filler, "");
        EXPECT_EQ(over.Text(), "...clear\n\n") << filler;
        over.Append(4.0f, ELogType::Warning, "next", "");
        EXPECT_EQ(over.Text(), "...clear\n\n\n4: Warning: next");
    }
    // Above U+FFFF a character is two units.
    std::string message;
    // (40000 - 9 - 1) / 2 = 19995 characters make 39990 units; the "y" and the head bring that to
    // exactly 40000.
    for (size_t i = 0; i < (CapturedLog::kMaxUnits - head.size() - 1) / 2; ++i) message += "\xF0\x9F\x98\x80";
    CapturedLog log;
    log.Append(0.0f, ELogType::Log, message + "y", "");
    EXPECT_EQ(log.Units(), 40000u);
    log.Append(0.0f, ELogType::Log, "", "");
    EXPECT_EQ(log.Text(), "...clear\n\n");
}

TEST(CapturedLogTest, Utf16UnitsOfBrokenText) {
    EXPECT_EQ(CapturedLog::Utf16Units(""), 0u);
    // Bytes that form no valid character count as one unit each.
    EXPECT_EQ(CapturedLog::Utf16Units("\xFF\xFE"), 2u);
    EXPECT_EQ(CapturedLog::Utf16Units("\xE2\x82"), 2u);  // a cut character: its bytes
    EXPECT_EQ(CapturedLog::Utf16Units("a\xF0\x9F\x98\x80"), 3u);
}

TEST(NetLogerTest, EveryLevelGoesToThePlainLog) {
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    NetLoger loger;
    loger.WriteNet(ENetLogLevel::Error, "peer {0} lost after {1} ms", {"7", "300"});
    loger.WriteNet(ENetLogLevel::Trace, "t", {});
    ASSERT_EQ(t.log.Lines().size(), 2u);
    EXPECT_EQ(t.log.Lines()[0].message, "NET:Error:peer 7 lost after 300 ms");
    // Even an Error from the network goes out as a plain Log line; its level survives only in the
    // text.
    EXPECT_EQ(t.log.Lines()[0].type, ELogType::Log);
    EXPECT_EQ(t.log.Lines()[1].message, "NET:Trace:t");
    NetLoger::Install();
    NetLoger* installed = NetLoger::Installed();
    // Installing again must leave the installed logger as it was.
    NetLoger::Install();
    EXPECT_EQ(NetLoger::Installed(), installed);
}

TEST(NetLogerTest, TheNetworkLayersLoggerMapsItsLevels) {
    RcTest::TestContext t;
    Oradun::Engine::CurrentContextScope scope(t.ctx);
    VantorNetLogger logger;
    logger.Info("i");
    logger.InfoFormat("i {0}", {"1"});
    logger.Warn("w");
    logger.WarnFormat("w {0}", {"2"});
    logger.Error("e");
    logger.ErrorFormat("e {0}", {"3"});
    const std::pair<ELogType, const char*> expected[] = {
        {ELogType::Log, "i"},       {ELogType::Log, "i 1"}, {ELogType::Warning, "w"},
        {ELogType::Warning, "w 2"}, {ELogType::Error, "e"}, {ELogType::Error, "e 3"},
    };
    ASSERT_EQ(t.log.Lines().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(t.log.Lines()[i].type, expected[i].first);
        EXPECT_EQ(t.log.Lines()[i].message, expected[i].second);
    }
}

}  // namespace
