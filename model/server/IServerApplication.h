#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/net/NetConfig.h"
#include "model/net/PeerBase.h"
#include "model/server/InitRequest.h"

namespace MMO::Network {

// What a server application gives the context. The context calls only
// CreatePeer and GetConnectionKeys, both on the polling thread.
class IServerApplication {
public:
    virtual ~IServerApplication() = default;
    virtual void Setup(const NetConfig& netConfig) = 0;
    // Makes the ClientPeer of a new connection (its constructor puts it into
    // the connection's tag slot) and gives it an operation handler. Return
    // that peer: the context keeps it for the connection's life.
    virtual std::shared_ptr<PeerBase> CreatePeer(const InitRequest& initRequest) = 0;
    // The accepted connection keys, or none to admit any key.
    virtual std::optional<std::vector<std::string>> GetConnectionKeys() = 0;
    virtual void Service() = 0;
};

}  // namespace MMO::Network
