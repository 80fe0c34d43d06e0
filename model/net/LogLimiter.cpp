/*
 * Counts lines per source and kind in time windows and lets the first few of each window through.
 * Write relies on Admit and Admit on Count, which does the bookkeeping under m_mutex and hands
 * back the summary of an ended window; Admit emits that summary after the lock is released and
 * before the caller's line. Flush and FlushAll report pairs that have gone silent, whose summaries
 * would otherwise wait for their next line.
 */
#include "model/net/LogLimiter.h"

#include <chrono>
#include <vector>

#include "model/net/NetCore.h"

namespace MMO::Network {

namespace {
// Summaries are collected under the lock and written after it, so a logger
// that itself logs cannot deadlock us.
struct PendingLine {
    LogLevel level;
    std::string text;
};

// A source never holds a line break (end points, file names), so one joins
// the two parts.
std::string MakeKey(std::string_view source, std::string_view kind) {
    std::string key;
    key.reserve(source.size() + 1 + kind.size());
    key.append(source).append(1, '\n').append(kind);
    return key;
}

}  // namespace

LogLimiter::LogLimiter(Clock clock, Sink sink) : m_clock(std::move(clock)), m_sink(std::move(sink)) {}

uint64_t LogLimiter::Now() const {
    // Count and Flush call this with m_mutex held, so a supplied clock must not call back into the
    // limiter.
    if (m_clock) return m_clock();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The caller holds m_mutex. A window opened at 5000 that saw eight lines wrote five and held back
// three; a call at 6000 finds 1000 ms gone, returns "3 similar lines suppressed" and opens the
// next window at 6000.
std::string LogLimiter::EndWindow(Pair& pair, uint64_t now) {
    if (now - pair.windowStart < kWindowMs) return {};
    std::string summary = Summary(pair.suppressed);
    pair.windowStart = now;
    pair.written = 0;
    pair.suppressed = 0;
    return summary;
}

std::string LogLimiter::Summary(uint64_t suppressed) {
    if (suppressed == 0) return {};
    return std::to_string(suppressed) + " similar lines suppressed";
}

void LogLimiter::Emit(LogLevel level, const std::string& line) const {
    if (m_sink) {
        m_sink(level, line);
        return;
    }
    auto log = NetCore::Log();
    switch (level) {
        case LogLevel::Info:
            log->Info(line);
            return;
        case LogLevel::Warn:
            log->Warn(line);
            return;
        case LogLevel::Error:
            log->Error(line);
            return;
    }
    // Reached by a value outside the three named levels, which is logged as an error instead of
    // being lost.
    log->Error(line);
}

bool LogLimiter::Count(LogLevel level, std::string_view source, std::string_view kind, std::string& summary) {
    std::lock_guard lock(m_mutex);
    const uint64_t now = Now();
    auto it = m_pairs.find(MakeKey(source, kind));
    if (it == m_pairs.end()) {
        // Known pairs were found above, so a full table affects newcomers only. try_emplace leaves
        // an existing "*" pair's counts alone, which makes the newcomers of a kind share one
        // allowance; these shared pairs can take the table slightly past kMaxPairs.
        Key key = MakeKey(m_pairs.size() < kMaxPairs ? source : std::string_view("*"), kind);
        it = m_pairs.try_emplace(std::move(key), Pair{now, 0, 0, level}).first;
    }
    Pair& pair = it->second;
    // Must come before the limit test, or a pair that used up its old window would have the first
    // line of the new one refused.
    summary = EndWindow(pair, now);
    pair.level = level;
    if (pair.written >= kLinesPerWindow) {
        ++pair.suppressed;
        ++m_suppressedTotal;
        return false;
    }
    ++pair.written;
    return true;
}

bool LogLimiter::Admit(LogLevel level, std::string_view source, std::string_view kind) {
    std::string summary;
    const bool admitted = Count(level, source, kind, summary);
    if (!summary.empty()) Emit(level, summary);
    return admitted;
}

bool LogLimiter::Write(LogLevel level, std::string_view source, std::string_view kind,
                       const std::string& line) {
    if (!Admit(level, source, kind)) return false;
    Emit(level, line);
    return true;
}

void LogLimiter::Flush() {
    std::vector<PendingLine> pending;
    {
        std::lock_guard lock(m_mutex);
        const uint64_t now = Now();
        if (m_lastFlush != 0 && now - m_lastFlush < kFlushPeriodMs) return;
        m_lastFlush = now;
        for (auto it = m_pairs.begin(); it != m_pairs.end();) {
            Pair& pair = it->second;
            // Read before EndWindow moves windowStart to now. An empty summary alone cannot tell a
            // quiet window that ended from one still running, and erasing a running one would
            // reset its count.
            const bool over = now - pair.windowStart >= kWindowMs;
            std::string summary = EndWindow(pair, now);
            // A pair whose window ended with nothing held back is forgotten;
            // it starts afresh with its next line.
            if (over && summary.empty()) {
                it = m_pairs.erase(it);
                continue;
            }
            if (!summary.empty()) pending.push_back({pair.level, std::move(summary)});
            ++it;
        }
    }
    for (const auto& line : pending) Emit(line.level, line.text);
}

void LogLimiter::FlushAll() {
    std::vector<PendingLine> pending;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, pair] : m_pairs) {
            if (pair.suppressed == 0) continue;
            pending.push_back({pair.level, Summary(pair.suppressed)});
            // Zeroed so that a later flush does not report the same lines twice. The window and
            // its written count stay, so a pair that reached its limit remains held back until the
            // window ends.
            pair.suppressed = 0;
        }
    }
    for (const auto& line : pending) Emit(line.level, line.text);
}

uint64_t LogLimiter::SuppressedCount() const {
    std::lock_guard lock(m_mutex);
    return m_suppressedTotal;
}

}  // namespace MMO::Network
