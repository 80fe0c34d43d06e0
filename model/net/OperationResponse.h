#pragma once

#include <cstdint>

#include "model/net/ByteBuffer.h"
#include "model/net/OperationRequest.h"
#include "model/net/ReturnCode.h"

namespace MMO::Network {

// A response as received (or, on the server, as produced for sending).
// Parameters holds the received message's bytes when ReturnCode is Ok and is
// null otherwise; the body starts at DataOffset.
struct OperationResponse {
    uint8_t OperationCode = 0;
    MMO::Common::ReturnCode ReturnCode = MMO::Common::ReturnCode::Ok;
    ByteBuffer Parameters;
    int32_t UniqId = 0;
    int32_t DataOffset = 0;

    OperationResponse() = default;
    // Copies code and id from the request.
    OperationResponse(const OperationRequest& request, MMO::Common::ReturnCode returnCode,
                      ByteBuffer parameters, int32_t dataOffset)
        : OperationCode(request.OperationCode),
          ReturnCode(returnCode),
          Parameters(std::move(parameters)),
          UniqId(request.UniqId),
          DataOffset(dataOffset) {}
};

}  // namespace MMO::Network
