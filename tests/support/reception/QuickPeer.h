#pragma once
// A client peer whose transport gives up after timeoutMs, so a test of a
// refused or lost connection ends in about a second instead of the
// transport's 35 s.
#include <cstdint>
#include <memory>

#include "client/Peer.h"
#include "model/net/TransportSettings.h"

namespace RcTest {

inline std::unique_ptr<MMO::Client::Vantor::Peer> MakeQuickPeer(MMO::Network::IClietNetworkListener* listener,
                                                                bool isRc, uint32_t timeoutMs = 1500) {
    auto p = std::make_unique<MMO::Client::Vantor::Peer>(listener, isRc);
    MMO::Network::TransportSettings t;
    t.DisconnectTimeoutMs = timeoutMs;
    p->SetTransportSettings(t);
    return p;
}

}  // namespace RcTest
