#pragma once
// Keeps every message of a log while it lives; for tests. Echo to stderr is
// off while it is attached (when silence is set).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineLog.h"

namespace Oradun::Engine {

class LogCapture {
public:
    struct Line {
        ELogType type;
        std::string message;
        std::string stack;
    };

    explicit LogCapture(EngineLog& log, bool silence = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const { return m_lines; }
    size_t Count(ELogType type) const;
    // Some message contains text.
    bool Contains(std::string_view text) const;
    // Index of the first line whose message or stack contains secret.
    std::optional<size_t> FindSecret(std::string_view secret) const;
    void Clear() { m_lines.clear(); }

private:
    EngineLog& m_log;
    bool m_echoBefore;
    std::vector<Line> m_lines;
    Subscription m_sub;
};

}  // namespace Oradun::Engine
