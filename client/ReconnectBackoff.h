#pragma once
// The waits between the attempts of whoever connects again after a lost or
// failed connection (the start screen): none at first, then 1, 2, 4 ... up
// to 30 s while attempts keep failing; none again once a connection has
// stayed up for 30 s, so a server that accepts and drops at once is not
// hammered either. Times are the engine's game seconds.
#include <algorithm>
#include <cmath>

namespace MMO::Client::Vantor {

class ReconnectBackoff {
public:
    // [Units: s]
    static constexpr double kFirstWait = 1.0;
    static constexpr double kMaxWait = 30.0;
    // A connection that lasted this long ends the back-off. [Units: s]
    static constexpr double kStableAfter = 30.0;

    // The wait before the attempt about to be made at now; counts it.
    double NextWait(double now) {
        if (m_connectedAt >= 0 && now - m_connectedAt >= kStableAfter) m_failed = 0;
        m_connectedAt = -1;
        const double wait =
            m_failed == 0 ? 0.0 : std::min(kMaxWait, kFirstWait * std::exp2(std::min(m_failed - 1, 16)));
        ++m_failed;
        return wait;
    }
    // The last attempt connected, at now.
    void Connected(double now) { m_connectedAt = now; }

    // Attempts since the back-off last ended.
    int Attempts() const { return m_failed; }

private:
    int m_failed = 0;
    double m_connectedAt = -1;
};

}  // namespace MMO::Client::Vantor
