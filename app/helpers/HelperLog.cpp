/*
 * Both severities pass through one writer, which looks up the context afresh for each message.
 */
#include "app/helpers/HelperLog.h"

#include <cstdio>

#include "engine/core/EngineContext.h"
#include "engine/core/TerminalText.h"

namespace Utils {

namespace {

void Write(Oradun::Engine::ELogType type, std::string_view message) {
    if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent()) {
        ctx->Log().Write(type, message);
        return;
    }
    // A string_view need not end in a null character; the escaped string does, as %s requires, and
    // it lives until fprintf returns.
    std::fprintf(stderr, "%s\n", Oradun::Engine::EscapeForTerminal(message).c_str());
}

}  // namespace

void HelperLogError(std::string_view message) {
    Write(Oradun::Engine::ELogType::Error, message);
}

void HelperLogWarning(std::string_view message) {
    Write(Oradun::Engine::ELogType::Warning, message);
}

}  // namespace Utils
