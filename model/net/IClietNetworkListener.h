#pragma once

#include "model/net/EventData.h"
#include "model/net/OperationResponse.h"
#include "model/net/StatusCode.h"

namespace MMO::Network {

// What the owner of a client connection implements. Calls arrive inside
// ServerPeer::Service (or on the network thread with m_asynchEvents); the
// records and their bytes are valid during the call only.
class IClietNetworkListener {
public:
    virtual ~IClietNetworkListener() = default;
    // The connection has ended; called with Disconnect right before
    // OnStatusChanged(Disconnect).
    virtual void SetDisconnected(StatusCode statusCode) = 0;
    // One pushed event.
    virtual void OnEvent(const Packets::EventData& eventData) = 0;
    // One response.
    virtual void OnOperationResponse(const OperationResponse& operationResponse) = 0;
    // Connect once established, Disconnect when ended.
    virtual void OnStatusChanged(StatusCode statusCode) = 0;
};

}  // namespace MMO::Network
