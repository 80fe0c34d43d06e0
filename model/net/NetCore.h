#pragma once

#include <memory>

#include "model/net/ILogger.h"
#include "model/net/NetConfig.h"

namespace MMO::Network {

// Static entry of the network layer.
class NetCore {
public:
    // Stores the settings; called once at start, before any connection.
    static void InitLibriry(NetConfig netConfig);

    // A copy of the stored settings.
    static NetConfig Config();

    // The stored logger, or one that discards everything when none was given.
    static std::shared_ptr<MMO::Common::Utils::ILogger> Log();
};

}  // namespace MMO::Network
