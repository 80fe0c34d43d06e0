#pragma once
// The client's peer of one server connection, with its own operations
// manager. Its transport's error lines count against the limiter of the
// engine context it is made in (PeerLog).
#include <cstdint>

#include "client/PeerLog.h"
#include "engine/core/EngineContext.h"
#include "engine/core/GameClock.h"
#include "model/net/ServerPeer.h"
#include "model/operations/ClientOperationsManager.h"

namespace MMO::Client::Vantor {

class Peer : public MMO::Network::ServerPeer {
public:
    // The listener is not owned. isRc: the reception connection; any other
    // names its lines "game" until its connection names them (the stats
    // connection does).
    Peer(MMO::Network::IClietNetworkListener* listener, bool isRc)
        : ServerPeer(listener), m_operationManager(this), IsRc(isRc) {
        m_operationManager.SetLogSource(isRc ? "reception" : "game");
        if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent()) {
            const auto& limiter = PeerLog::Of(*ctx).Limiter();
            SetLogLimiter(limiter);
            m_operationManager.SetLogLimiter(limiter);
        }
    }

    MMO::Network::Operations::ClientOperationsManager& OpManager() { return m_operationManager; }

    // The exchanges of this connection fail after timeoutSeconds of clock's
    // real time (stepped by tests). The clock is not owned and must outlive
    // the peer.
    void SetExchangeDeadline(const Oradun::Engine::GameClock& clock, double timeoutSeconds) {
        m_operationManager.SetClock(
            [&clock] { return static_cast<uint64_t>(clock.RealTimeSinceStartupDouble() * 1000.0); });
        m_operationManager.SetExchangeTimeout(static_cast<uint64_t>(timeoutSeconds * 1000.0));
    }

private:
    MMO::Network::Operations::ClientOperationsManager m_operationManager;

public:
    const bool IsRc;
};

}  // namespace MMO::Client::Vantor
