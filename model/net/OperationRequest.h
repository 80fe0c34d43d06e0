#pragma once

#include <cstdint>

#include "model/net/ByteBuffer.h"

namespace MMO::Network {

// A request as sent or received. OperationCode is the operation's one-byte
// code. On the client, Parameters is exactly the serialized request record and
// DataOffset is 0; on the server it is a copy of the whole received frame and
// DataOffset points past the header.
struct OperationRequest {
    int32_t UniqId = 0;
    uint8_t OperationCode = 0;
    ByteBuffer Parameters;
    int32_t DataOffset = 0;

    OperationRequest() = default;
    OperationRequest(uint8_t operationCode, int32_t uniqId, ByteBuffer parameters, int32_t dataOffset)
        : UniqId(uniqId),
          OperationCode(operationCode),
          Parameters(std::move(parameters)),
          DataOffset(dataOffset) {}
};

}  // namespace MMO::Network
