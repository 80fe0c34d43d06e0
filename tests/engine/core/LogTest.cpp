/*
 * Checks what the log stores for each level, how its hook behaves, and what the console echo
 * prints. A LogCapture gathers lines with type, message and stack while it is in scope;
 * TestContext brings one as t.log. The last cases cover the helper that searches captured lines
 * for a secret, and the escaping of control characters.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/LogAssert.h"
#include "tests/support/engine/TestContext.h"

using namespace Oradun::Engine;

namespace {

TEST(EngineLog, LevelsFormatsAndTheHook) {
    RcTest::TestContext t;
    EngineLog& log = t.ctx.Log();
    log.Log("plain");
    log.LogWarning("careful");
    log.LogError("failed", "at Step");
    log.LogAssertion("assert");
    log.LogFormat("Location:{} / {}", "DE", "Berlin");
    log.LogWarningFormat("{} peers", 3);
    log.LogErrorFormat("code {:#x}", 255);
    log.LogException(std::runtime_error("boom"), "timed call 'NetUpdate'");
    struct Expect {
        ELogType type;
        const char* message;
    };
    // Same order as the calls above, since the loop pairs them by index.
    const Expect expected[] = {
        {ELogType::Log, "plain"},
        {ELogType::Warning, "careful"},
        {ELogType::Error, "failed"},
        {ELogType::Assert, "assert"},
        {ELogType::Log, "Location:DE / Berlin"},
        {ELogType::Warning, "3 peers"},
        {ELogType::Error, "code 0xff"},
        {ELogType::Exception, "boom"},
    };
    // ASSERT rather than EXPECT: the loop indexes the captured lines by this size and would read
    // past a shorter list.
    ASSERT_EQ(t.log.Lines().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(t.log.Lines()[i].type, expected[i].type) << i;
        EXPECT_EQ(t.log.Lines()[i].message, expected[i].message) << i;
    }
    EXPECT_EQ(t.log.Lines()[0].stack, "");
    EXPECT_EQ(t.log.Lines()[2].stack, "at Step");
    // The type as the source names it, not its mangled form.
    EXPECT_EQ(t.log.Lines()[7].stack, "timed call 'NetUpdate' (std::runtime_error)");
    EXPECT_EQ(t.log.Count(ELogType::Warning), 2u);
}

TEST(EngineLog, LevelNames) {
    EXPECT_EQ(EnumName(ELogType::Error), "Error");
    EXPECT_EQ(EnumName(ELogType::Assert), "Assert");
    EXPECT_EQ(EnumName(ELogType::Warning), "Warning");
    EXPECT_EQ(EnumName(ELogType::Log), "Log");
    EXPECT_EQ(EnumName(ELogType::Exception), "Exception");
}

// A hook that logs, or throws, cannot recurse into the hooks.
TEST(EngineLog, AHookThatLogsOrThrowsDoesNotRecurse) {
    RcTest::TestContext t;
    int calls = 0;
    auto sub =
        t.ctx.Log().logMessageReceived.AddListener([&](const std::string&, const std::string&, ELogType) {
            // The line logged in here reaches neither this hook again nor the capture, and the
            // throw adds no line, so "one" is all that is stored.
            ++calls;
            t.ctx.Log().Log("from the hook");
            throw std::runtime_error("hook throws");
        });
    CurrentContextScope scope(t.ctx);
    t.ctx.Log().Log("one");
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(t.log.Lines().size(), 1u);
    EXPECT_EQ(t.log.Lines()[0].message, "one");
}

TEST(EngineLog, CaptureEndsWithItsScope) {
    RcTest::TestContext t;
    EXPECT_FALSE(t.ctx.Log().Echo());
    {
        // Captures may overlap: the inner one gets its own copy of "both" while t.log goes on
        // collecting, which gives 1 line here and 2 outside.
        LogCapture inner(t.ctx.Log());
        t.ctx.Log().Log("both");
        EXPECT_EQ(inner.Lines().size(), 1u);
    }
    t.ctx.Log().Log("outer only");
    EXPECT_EQ(t.log.Lines().size(), 2u);
    EXPECT_TRUE(t.log.Contains("outer only"));
}

TEST(EngineLog, SecretCheckFindsTheLineAndHidesTheSecret) {
    RcTest::TestContext t;
    const std::string key = "k3y-0f-th3-c0nn3ct10n";
    t.ctx.Log().Log("Connecting to 127.0.0.1:5055");
    EXPECT_TRUE(RcTest::NoLogLineContains(t.log, key));
    // The secret sits in the stack, not in the message, so the check must search both.
    t.ctx.Log().LogError("refused", "connect data " + key);
    auto r = RcTest::NoLogLineContains(t.log, key);
    ASSERT_FALSE(r);
    const std::string text = r.message();
    // Lines are numbered from 0, so the second line is reported as 1.
    EXPECT_NE(text.find("log line 1 (Error)"), std::string::npos);
    // The failure text ends up in test output, so it must point at the line without repeating the
    // secret.
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_NE(text.find("***"), std::string::npos);
    // Expects the inner check to fail with this text; that failure makes the outer test pass.
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(RcTest::NoLogLineContains(t.log, key)), "contains the secret");
}

}  // namespace

// What the console shows of a line is literal: a message from outside can
// neither clear the screen nor forge a second line.
TEST(EngineLog, TheConsoleEchoEscapesControlCharacters) {
    EngineContext ctx;
    // The echo has to be on and stderr captured before the line is logged, or nothing would be
    // there to compare.
    ctx.Log().SetEcho(true);
    testing::internal::CaptureStderr();
    ctx.Log().LogError("name \x1b[2J\nError: forged", "at one\nat two\x07");
    const std::string echoed = testing::internal::GetCapturedStderr();
    // The newline inside the message becomes a visible \\n, but the one inside the stack stays a
    // real line break. Other control characters are escaped in both.
    EXPECT_EQ(echoed, "Error: name \\x1b[2J\\nError: forged\nat one\nat two\\x07\n");
}
