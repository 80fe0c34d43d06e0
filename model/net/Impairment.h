#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

namespace MMO::Network {

// Loss and latency for soak tests (TransportSettings::TestDropPercent): the
// transport's intercept hook shows it each received datagram before the
// library parses it; it drops some, holds the others and hands the library
// one that is due in place of the one that arrived. Held datagrams move on as
// later ones arrive (the library pings every 500 ms, so nothing waits for
// ever), and a one-byte datagram from the kick socket wakes the hook when one
// is due. Network thread only.
class Impairment {
public:
    // A received datagram as the hook sees it.
    struct Datagram {
        uint32_t host = 0;  // network order
        uint16_t port = 0;  // host order, as the library keeps it
        uint8_t* data = nullptr;
        std::size_t length = 0;
    };
    // More than this many held: the oldest moves on with the next arrival,
    // so the last datagrams of a burst do not wait for pings.
    static constexpr std::size_t kMaxHeld = 4;

    Impairment(uint32_t dropPercent, uint32_t maxDelayMs, uint32_t seed);
    ~Impairment();
    Impairment(const Impairment&) = delete;
    Impairment& operator=(const Impairment&) = delete;

    // Opens the kick socket, aimed at our own port.
    void Open(uint16_t localPortNetworkOrder);
    // One wake-up per held datagram that is due.
    void KickDue(uint64_t now);

    // datagram has just arrived. False: it is consumed (dropped, or held
    // with nothing due). True: datagram names the one the library reads now,
    // copied into buffer (the library's receive buffer, capacity bytes; it
    // may hold the arrival). The library copies whole command structures, so
    // it reads past a datagram's last command: what it is handed must lie in
    // its own full-size buffer, never in a block of the datagram's size.
    bool Pass(Datagram& datagram, uint8_t* buffer, std::size_t capacity, uint64_t now);

    std::size_t HeldCount() const { return m_held.size(); }

private:
    struct Held {
        uint64_t due = 0;
        uint32_t host = 0;
        uint16_t port = 0;
        std::vector<uint8_t> bytes;
    };
    uint32_t m_dropPercent;
    uint32_t m_maxDelayMs;
    std::mt19937 m_rng;
    std::deque<Held> m_held;
    int m_kickFd = -1;
    uint16_t m_kickPort = 0;  // network order; 0: no kick socket
    uint32_t m_selfHost = 0;  // network order
    uint16_t m_selfPort = 0;  // network order
};

}  // namespace MMO::Network
