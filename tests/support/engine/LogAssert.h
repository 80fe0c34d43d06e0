#pragma once
// Fails a test when a captured log line holds a secret (a connection key, a
// token). The failure text names the line but never repeats the secret.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/LogCapture.h"

namespace RcTest {

inline ::testing::AssertionResult NoLogLineContains(const Oradun::Engine::LogCapture& capture,
                                                    std::string_view secret) {
    auto at = capture.FindSecret(secret);
    if (!at) return ::testing::AssertionSuccess();
    const auto& line = capture.Lines()[*at];
    std::string shown = line.message + " | " + line.stack;
    for (size_t p = shown.find(secret); p != std::string::npos; p = shown.find(secret, p + 3))
        shown.replace(p, secret.size(), "***");
    return ::testing::AssertionFailure() << "log line " << *at << " (" << Oradun::Engine::EnumName(line.type)
                                         << ") contains the secret: " << shown;
}

}  // namespace RcTest
