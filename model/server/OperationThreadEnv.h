#pragma once

#include <cstddef>
#include <memory>

#include "model/net/Delivery.h"
#include "model/net/OperationRequest.h"

namespace MMO::Network {
class ClientPeer;
class TransportPeer;
struct ServerConfig;
}  // namespace MMO::Network

namespace MMO::Network::Context {

// Work item of one request.
struct OperationThreadEnv {
    OperationRequest request;
    std::shared_ptr<ClientPeer> clientPeer;
    Delivery deliveryMethod = Delivery::ReliableOrdered;
    // The frame's size, counted in the client's requests in progress until
    // the item ends.
    std::size_t requestBytes = 0;
    std::shared_ptr<TransportPeer> nativePeer;
    std::shared_ptr<ServerConfig> config;
};

}  // namespace MMO::Network::Context
