/*
 * Collects log lines in memory so they can be searched afterwards. Each logging override passes a
 * level name and finished text to one private append, and the formatted variants build their text
 * first. The searches go through Lines(), so they work on a copy taken under the lock.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "model/net/ILogger.h"

namespace RcTest {

// Keeps every line the network layer logs, with its level; thread-safe.
class CapturingLogger : public MMO::Common::Utils::ILogger {
public:
    struct Line {
        std::string level;  // "info", "warn", "error"
        std::string text;
    };

    void Info(const std::string& message) override { Add("info", message); }
    void InfoFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override {
        Add("info", Compose(str, args));
    }
    void Error(const std::string& message) override { Add("error", message); }
    void ErrorFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override {
        Add("error", Compose(str, args));
    }
    void Warn(const std::string& msg) override { Add("warn", msg); }
    void WarnFormat(const std::string& str, const MMO::Common::Utils::LogArgs& args) override {
        Add("warn", Compose(str, args));
    }

    // Returns a copy, so the caller can walk it while other threads keep logging; later lines
    // don't appear in it.
    std::vector<Line> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::vector<std::string> Texts(const std::string& level) const {
        std::vector<std::string> out;
        for (const auto& l : Lines())
            if (l.level == level) out.push_back(l.text);
        return out;
    }
    // Matches a case-sensitive substring at any level. An empty part matches every line, yet the
    // result is still false when nothing has been logged.
    bool Contains(const std::string& part) const {
        for (const auto& l : Lines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
    bool Contains(const std::string& level, const std::string& part) const {
        for (const auto& l : Lines())
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    void Add(const char* level, const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({level, text});
    }
    // Mutable so that the const Lines() can lock it. It isn't recursive: a method holding it must
    // not call Lines() or Add().
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace RcTest
