#pragma once
// Keeps what a peer or a file can make us log to a few lines a second: each
// (source, kind) pair may write kLinesPerWindow lines per window; the rest are
// counted and reported as one line "N similar lines suppressed" once the
// window is over (or at FlushAll, before the owner ends).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "base/EnumList.h"

namespace MMO::Network {

#define RC_LOG_LEVEL_LIST(X) X(Info, 0) X(Warn, 1) X(Error, 2)
RC_ENUM(LogLevel, int32_t, RC_LOG_LEVEL_LIST)

class LogLimiter {
public:
    // Lines one (source, kind) pair writes per window. [Limit: >= 1]
    static constexpr int kLinesPerWindow = 5;
    // [Units: ms]
    static constexpr uint64_t kWindowMs = 1000;
    // Pairs tracked at once; a flood from many sources beyond it shares one
    // pair per kind (source "*"), so the table itself stays small.
    static constexpr std::size_t kMaxPairs = 256;
    // Flush walks the table at most this often. [Units: ms]
    static constexpr uint64_t kFlushPeriodMs = 250;

    // Milliseconds of a steady clock; tests step their own.
    using Clock = std::function<uint64_t()>;
    // Where admitted lines and summaries go.
    using Sink = std::function<void(LogLevel, const std::string&)>;

    // Without a clock: the steady clock. Without a sink: NetCore::Log().
    explicit LogLimiter(Clock clock = {}, Sink sink = {});

    // Writes line through the sink unless this pair has used up its window.
    // Returns whether it was written. Any thread.
    bool Write(LogLevel level, std::string_view source, std::string_view kind, const std::string& line);
    // Counts one line of the pair like Write but leaves writing it to the
    // caller (a line that goes elsewhere than the sink, or is costly to
    // make): true when the caller may write it now.
    bool Admit(LogLevel level, std::string_view source, std::string_view kind);
    bool Error(std::string_view source, std::string_view kind, const std::string& line) {
        return Write(LogLevel::Error, source, kind, line);
    }
    bool Warn(std::string_view source, std::string_view kind, const std::string& line) {
        return Write(LogLevel::Warn, source, kind, line);
    }
    bool Info(std::string_view source, std::string_view kind, const std::string& line) {
        return Write(LogLevel::Info, source, kind, line);
    }

    // Writes the summary line of every pair whose window has ended and drops
    // quiet pairs. Cheap to call often (from a poll loop).
    void Flush();
    // Writes the summary of every pair that holds lines back, whether or not
    // its window is over; the owner calls it before it ends (at exit).
    void FlushAll();

    // Lines held back since construction.
    uint64_t SuppressedCount() const;

private:
    struct Pair {
        uint64_t windowStart = 0;
        int written = 0;
        uint64_t suppressed = 0;
        LogLevel level = LogLevel::Error;
    };
    using Key = std::string;  // source, '\n', kind

    uint64_t Now() const;
    // Starts a new window when the pair's is over; returns the summary of the
    // old one, empty when nothing was held back or the window goes on.
    static std::string EndWindow(Pair& pair, uint64_t now);
    static std::string Summary(uint64_t suppressed);
    void Emit(LogLevel level, const std::string& line) const;
    // Counts a line of the pair; summary gets the ended window's line.
    bool Count(LogLevel level, std::string_view source, std::string_view kind, std::string& summary);

    Clock m_clock;
    Sink m_sink;
    mutable std::mutex m_mutex;
    std::map<Key, Pair, std::less<>> m_pairs;
    uint64_t m_lastFlush = 0;
    uint64_t m_suppressedTotal = 0;
};

}  // namespace MMO::Network
