/*
 * Simulates a poor link by queueing received datagrams and swapping a due one in for whichever has
 * just arrived. Open prepares a loopback socket from which KickDue sends single bytes to the
 * transport's own port; Pass knows such a byte by its source port, never queues it and uses the
 * call to release a due datagram. If Open was not called or failed, held datagrams move on with
 * real arrivals alone.
 */
#include "model/net/Impairment.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace MMO::Network {

Impairment::Impairment(uint32_t dropPercent, uint32_t maxDelayMs, uint32_t seed)
    : m_dropPercent(std::min<uint32_t>(dropPercent, 100)), m_maxDelayMs(maxDelayMs), m_rng(seed) {}

Impairment::~Impairment() {
    if (m_kickFd >= 0) ::close(m_kickFd);
}

void Impairment::Open(uint16_t localPortNetworkOrder) {
    m_kickFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_kickFd < 0) return;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof any;
    if (::bind(m_kickFd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        ::getsockname(m_kickFd, reinterpret_cast<sockaddr*>(&any), &length) != 0)
        return;
    m_kickPort = any.sin_port;
    m_selfHost = htonl(INADDR_LOOPBACK);
    m_selfPort = localPortNetworkOrder;
}

void Impairment::KickDue(uint64_t now) {
    if (m_kickFd < 0 || m_kickPort == 0) return;
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = m_selfHost;
    self.sin_port = m_selfPort;
    const uint8_t byte = 0;
    // Pass releases at most one datagram per call, so three due ones need three kicks.
    for (const auto& h : m_held)
        if (h.due <= now)
            ::sendto(m_kickFd, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&self), sizeof self);
}

bool Impairment::Pass(Datagram& datagram, uint8_t* buffer, std::size_t capacity, uint64_t now) {
    const bool kick = m_kickPort != 0 && htons(datagram.port) == m_kickPort;
    // The remainder runs from 0 to 99: with a drop rate of 30, values 30 to 99 are kept.
    if (!kick && m_rng() % 100 >= m_dropPercent) {
        Held in;
        in.due = now + m_rng() % (m_maxDelayMs + 1);
        in.host = datagram.host;
        in.port = datagram.port;
        // The arrival may lie in buffer, which the memcpy below overwrites, so its bytes are saved
        // first.
        in.bytes.assign(datagram.data, datagram.data + datagram.length);
        m_held.push_back(std::move(in));
    }
    // The search follows arrival order, yet a datagram with a short delay can overtake an earlier
    // one that is not due.
    auto due = std::find_if(m_held.begin(), m_held.end(), [now](const Held& h) { return h.due <= now; });
    if (due == m_held.end() && m_held.size() > kMaxHeld) due = m_held.begin();
    if (due == m_held.end()) return false;
    // Every held datagram came out of a buffer of this size.
    const bool fits = due->bytes.size() <= capacity;
    if (fits) {
        if (!due->bytes.empty()) std::memcpy(buffer, due->bytes.data(), due->bytes.size());
        datagram.host = due->host;
        datagram.port = due->port;
        datagram.data = buffer;
        datagram.length = due->bytes.size();
    }
    m_held.erase(due);
    return fits;
}

}  // namespace MMO::Network
