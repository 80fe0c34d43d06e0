/*
 * Hands a finished line to the caller's sink or, without one, prints it to stderr after escaping.
 */
#include "engine/services/ServiceLog.h"

#include <cstdio>

#include "engine/core/TerminalText.h"

namespace Oradun::Engine::Services {

void StderrSink(LogLevel level, std::string_view line) {
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "log";
    std::fprintf(stderr, "[%s] %s\n", tag, EscapeForTerminal(line).c_str());
}

void Report(const LogSink& sink, LogLevel level, std::string_view line) {
    // Covers the stderr path as well, where building the escaped text can throw.
    try {
        if (sink)
            sink(level, line);
        else
            StderrSink(level, line);
    } catch (...) {
    }
}

}  // namespace Oradun::Engine::Services
