#pragma once

#include <memory>

#include "model/net/ILogger.h"

namespace MMO::Network {

// Process-wide network settings, stored once by NetCore::InitLibriry.
struct NetConfig {
    // Open and use the IPv6 socket. Kept for the settings' sake: the transport
    // speaks IPv4 only (docs/net.md).
    bool m_supportIpV6 = false;
    // Skip the IPv6 multicast join when binding; no effect while IPv6 is off.
    bool m_isVantorClient = false;
    // The logger of the whole network layer; null discards every line.
    std::shared_ptr<MMO::Common::Utils::ILogger> m_logger;
    // Deliver transport events on the network thread as they happen instead of
    // queueing them for Service. The client leaves it clear.
    bool m_asynchEvents = false;
};

}  // namespace MMO::Network
