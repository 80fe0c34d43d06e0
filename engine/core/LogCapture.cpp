/*
 * Copies each message the log raises into m_lines through a subscription held for the object's
 * life, and answers searches over those copies. The destructor puts back the echo setting found at
 * construction.
 */
#include "engine/core/LogCapture.h"

namespace Oradun::Engine {

LogCapture::LogCapture(EngineLog& log, bool silence) : m_log(log), m_echoBefore(log.Echo()) {
    if (silence) m_log.SetEcho(false);
    m_sub = m_log.logMessageReceived.AddListener(
        [this](const std::string& msg, const std::string& stack, ELogType type) {
            m_lines.push_back({type, msg, stack});
        });
}

// m_sub is declared after m_lines and so destroyed first, which ends the listener before the
// vector it writes to goes away.
LogCapture::~LogCapture() {
    m_log.SetEcho(m_echoBefore);
}

size_t LogCapture::Count(ELogType type) const {
    size_t n = 0;
    for (const auto& l : m_lines) n += l.type == type ? 1 : 0;
    return n;
}

bool LogCapture::Contains(std::string_view text) const {
    for (const auto& l : m_lines)
        if (l.message.find(text) != std::string::npos) return true;
    return false;
}

std::optional<size_t> LogCapture::FindSecret(std::string_view secret) const {
    // find() matches an empty string at position 0, so without this the first captured line would
    // count as a hit.
    if (secret.empty()) return std::nullopt;
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].message.find(secret) != std::string::npos ||
            m_lines[i].stack.find(secret) != std::string::npos)
            return i;
    return std::nullopt;
}

}  // namespace Oradun::Engine
