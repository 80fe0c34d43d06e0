#pragma once
// The client's peer of one server connection, with its own operations
// manager. Its transport's error lines count against the limiter of the
// engine context it is made in (PeerLog).
#include "client/PeerLog.h"
#include "engine/core/EngineContext.h"
#include "model/net/ServerPeer.h"
#include "model/operations/ClientOperationsManager.h"

namespace MMO::Client::Vantor {

class Peer : public MMO::Network::ServerPeer {
public:
    // The listener is not owned. isRc: the reception connection.
    Peer(MMO::Network::IClietNetworkListener* listener, bool isRc)
        : ServerPeer(listener), m_operationManager(this), IsRc(isRc) {
        if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent())
            SetLogLimiter(PeerLog::Of(*ctx).Limiter());
    }

    MMO::Network::Operations::ClientOperationsManager& OpManager() { return m_operationManager; }

private:
    MMO::Network::Operations::ClientOperationsManager m_operationManager;

public:
    const bool IsRc;
};

}  // namespace MMO::Client::Vantor
