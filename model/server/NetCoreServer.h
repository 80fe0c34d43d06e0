#pragma once

#include <memory>

#include "model/server/INetworkContext.h"
#include "model/server/ServerConfig.h"

namespace MMO::Network {

// The server half of the network layer's static entry (NetCore holds the
// shared half). NetCore::InitLibriry must have run first: the context logs
// through NetCore::Log.
class NetCoreServer {
public:
    // Stores config as the server configuration, then makes and starts a
    // listening context. The context comes back also when the port could not
    // be bound (it then receives nothing).
    static std::shared_ptr<INetworkContext> StartServer(std::shared_ptr<ServerConfig> config);

    // The stored server configuration, or null before StartServer.
    static std::shared_ptr<ServerConfig> Config();
    static void SetConfig(std::shared_ptr<ServerConfig> config);
};

}  // namespace MMO::Network
