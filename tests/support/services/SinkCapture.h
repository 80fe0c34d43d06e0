#pragma once
// Collects what the services report, for tests that check a line was (or
// was not) written, and that a secret never reaches any line.
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/ServiceLog.h"

namespace Tests {

class SinkCapture {
public:
    Oradun::Engine::Services::LogSink Sink() {
        return [this](Oradun::Engine::Services::LogLevel level, std::string_view line) {
            m_lines.push_back({level, std::string(line)});
        };
    }
    struct Line {
        Oradun::Engine::Services::LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return m_lines; }
    int Count(std::string_view part) const {
        int n = 0;
        for (const auto& l : m_lines)
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    bool Contains(std::string_view part) const { return Count(part) > 0; }
    void Clear() { m_lines.clear(); }

private:
    std::vector<Line> m_lines;
};

}  // namespace Tests
