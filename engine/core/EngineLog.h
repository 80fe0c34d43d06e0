#pragma once
// The log of one running client. Every message goes to the listeners of
// logMessageReceived (message, stack text, level) and, when echo is on, to
// stderr. C++20 has no portable stack trace, so the stack text of a caught
// exception names the dispatch point that caught it and the exception's type.
#include <fmt/format.h>

#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/LogType.h"

namespace Oradun::Engine {

class EngineLog {
public:
    // message, stack text (empty for Log and Warning), level.
    Event<const std::string&, const std::string&, ELogType> logMessageReceived{"log listener"};

    void Write(ELogType type, std::string_view message, std::string_view stack = {});

    void Log(std::string_view message) { Write(ELogType::Log, message); }
    void LogWarning(std::string_view message) { Write(ELogType::Warning, message); }
    void LogError(std::string_view message, std::string_view stack = {}) {
        Write(ELogType::Error, message, stack);
    }
    void LogAssertion(std::string_view message, std::string_view stack = {}) {
        Write(ELogType::Assert, message, stack);
    }
    // The exception's what() as message; where names the dispatch point.
    void LogException(const std::exception& e, std::string_view where = {});
    // A non-standard exception is logged as "unknown exception".
    void LogException(std::exception_ptr e, std::string_view where = {});

    template <class... A>
    void LogFormat(fmt::format_string<A...> f, A&&... args) {
        Write(ELogType::Log, fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    void LogWarningFormat(fmt::format_string<A...> f, A&&... args) {
        Write(ELogType::Warning, fmt::format(f, std::forward<A>(args)...));
    }
    template <class... A>
    void LogErrorFormat(fmt::format_string<A...> f, A&&... args) {
        Write(ELogType::Error, fmt::format(f, std::forward<A>(args)...));
    }

    // stderr echo; on by default, test captures switch it off.
    void SetEcho(bool on) { m_echo = on; }
    bool Echo() const { return m_echo; }

private:
    bool m_echo = true;
    // A listener that logs would recurse; its messages go to stderr only.
    int m_depth = 0;
};

}  // namespace Oradun::Engine
