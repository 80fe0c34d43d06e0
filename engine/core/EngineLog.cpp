#include "engine/core/EngineLog.h"

#include <cstdio>
#include <typeinfo>

#include "base/ScopeExit.h"

namespace Oradun::Engine {

namespace {

void EchoLine(ELogType type, std::string_view message, std::string_view stack) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(EnumName(type).size()), EnumName(type).data(),
                 int(message.size()), message.data());
    if (!stack.empty()) std::fprintf(stderr, "%.*s\n", int(stack.size()), stack.data());
}

}  // namespace

void EngineLog::Write(ELogType type, std::string_view message, std::string_view stack) {
    if (m_echo || m_depth > 0) EchoLine(type, message, stack);
    if (m_depth > 0) return;
    ++m_depth;
    Oradun::ScopeExit leave([this] { --m_depth; });
    const std::string msg(message), st(stack);
    logMessageReceived.Invoke(msg, st, type);
}

void EngineLog::LogException(const std::exception& e, std::string_view where) {
    std::string stack = fmt::format("{} ({})", where.empty() ? "caught" : where, typeid(e).name());
    Write(ELogType::Exception, e.what(), stack);
}

void EngineLog::LogException(std::exception_ptr e, std::string_view where) {
    try {
        if (e) std::rethrow_exception(e);
        Write(ELogType::Exception, "unknown exception", where);
    } catch (const std::exception& ex) {
        LogException(ex, where);
    } catch (...) {
        Write(ELogType::Exception, "unknown exception", where);
    }
}

}  // namespace Oradun::Engine
