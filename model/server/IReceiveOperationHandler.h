#pragma once

#include <optional>

#include "model/net/OperationRequest.h"
#include "model/net/OperationResponse.h"
#include "model/net/PeerBase.h"
#include "model/net/SendParameters.h"

namespace MMO::Network::Operations {

// Turns a client's request into its response; runs on worker threads, often
// several at once for one client.
class IReceiveOperationHandler {
public:
    virtual ~IReceiveOperationHandler() = default;
    // sendParameters is null when the context calls. No response: nothing is
    // sent (and a warning is logged); return code OnNoResponce: nothing is
    // sent, silently.
    virtual std::optional<OperationResponse> OnOperationRequest(PeerBase& peer,
                                                                const OperationRequest& operationRequest,
                                                                const SendParameters* sendParameters) = 0;
};

}  // namespace MMO::Network::Operations
