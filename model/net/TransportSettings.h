#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace MMO::Network {

// Tuning of one transport endpoint. The defaults are the protocol's values;
// tests shorten the time-out.
struct TransportSettings {
    // A peer that acknowledges nothing for this long is dropped (Timeout), and
    // a connection attempt not accepted within it fails (ConnectionFailed).
    uint32_t DisconnectTimeoutMs = 35000;
    // Longest sleep of the network thread between two housekeeping rounds
    // (resends, pings, time-outs). Arriving packets and queued sends wake it
    // at once, so this bounds housekeeping, not latency.
    uint32_t UpdatePeriodMs = 33;
    // Hand events to the listener on the network thread as they happen
    // instead of queueing them for Poll.
    bool AsynchEvents = false;
    // Tests only (soak runs): received datagrams are dropped with this
    // probability and the others held back up to TestMaxDelayMs, reordered,
    // through the library's intercept hook. Both 0 leave the hook unset.
    // [Limit: 0..100] [Units: percent]
    uint32_t TestDropPercent = 0;
    // [Units: ms]
    uint32_t TestMaxDelayMs = 0;
    uint32_t TestSeed = 1;
};

// Largest message either side sends or accepts. Our biggest frames (account
// snapshots, database chunks) stay far below it; the library's own default of
// 32 MiB would let a hostile peer make us hold that much per message.
inline constexpr std::size_t kMaxMessageSize = 1024 * 1024;
// Most bytes one peer may have waiting in the library for delivery (partly
// received fragments and undelivered messages).
inline constexpr std::size_t kMaxWaitingData = 4 * 1024 * 1024;
// Longest connection key the connect request carries (see docs/net.md).
inline constexpr std::size_t kMaxConnectionKeyLength = 4;

// Throws std::invalid_argument for a key the connect request cannot carry.
inline void CheckConnectionKey(const std::string& key) {
    if (key.size() > kMaxConnectionKeyLength || key.find('\0') != std::string::npos)
        throw std::invalid_argument("connection key must be at most 4 bytes without NUL");
}

}  // namespace MMO::Network
