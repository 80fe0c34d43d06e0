/*
 * Formats log messages and hands them to stderr and to the listeners. Both LogException overloads
 * reduce an exception to text and end in Write, the one place that dispatches. m_depth tells Write
 * that a listener is running, and a message logged then is printed but not dispatched, which stops
 * recursion.
 */
#include "engine/core/EngineLog.h"

#include <cstdio>
#include <typeinfo>

#include "base/ScopeExit.h"
#include "engine/core/TerminalText.h"
#include "model/serializer/TypeName.h"

namespace Oradun::Engine {

namespace {

// The console shows a message as one line and each line of its stack as
// one, escaped: a message may carry a peer's text.
void EchoLine(ELogType type, std::string_view message, std::string_view stack) {
    const std::string text = EscapeForTerminal(message);
    std::fprintf(stderr, "%.*s: %s\n", int(EnumName(type).size()), EnumName(type).data(), text.c_str());
    while (!stack.empty()) {
        const auto end = stack.find('\n');
        // When no newline is left, end is npos and substr takes the rest.
        const std::string line = EscapeForTerminal(stack.substr(0, end));
        std::fprintf(stderr, "%s\n", line.c_str());
        if (end == std::string_view::npos) break;
        stack.remove_prefix(end + 1);
    }
}

}  // namespace

void EngineLog::Write(ELogType type, std::string_view message, std::string_view stack) {
    // A nested message is printed even with echo off, since no listener will receive it.
    if (m_echo || m_depth > 0) EchoLine(type, message, stack);
    if (m_depth > 0) return;
    ++m_depth;
    // Lowers the depth even if Invoke throws; otherwise later messages would never reach the
    // listeners.
    Oradun::ScopeExit leave([this] { --m_depth; });
    const std::string msg(message), st(stack);
    logMessageReceived.Invoke(msg, st, type);
}

void EngineLog::LogException(const std::exception& e, std::string_view where) {
    std::string stack =
        fmt::format("{} ({})", where.empty() ? "caught" : where, Oradun::ReadableTypeName(typeid(e)));
    Write(ELogType::Exception, e.what(), stack);
}

void EngineLog::LogException(std::exception_ptr e, std::string_view where) {
    try {
        // Rethrowing a null pointer is undefined, so null falls through to the generic message.
        if (e) std::rethrow_exception(e);
        Write(ELogType::Exception, "unknown exception", where);
    } catch (const std::exception& ex) {
        LogException(ex, where);
    } catch (...) {
        Write(ELogType::Exception, "unknown exception", where);
    }
}

}  // namespace Oradun::Engine
