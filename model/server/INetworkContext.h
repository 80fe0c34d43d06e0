#pragma once

#include <memory>

namespace MMO::Network {

class IServerApplication;

// A listening server, as its host sees it.
class INetworkContext {
public:
    virtual ~INetworkContext() = default;
    // Handles every queued transport event on the caller's thread.
    virtual void PollEvents() = 0;
    virtual std::shared_ptr<IServerApplication> GetApplication() = 0;
    // Tells every connected client that the server leaves and stops.
    virtual void Stop() = 0;
};

}  // namespace MMO::Network
