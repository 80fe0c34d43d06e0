#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "model/net/ByteBuffer.h"
#include "model/net/ReturnCode.h"
#include "model/operations/EType.h"

namespace MMO::Common {

class IOperation;

// The operations of one connection end.
class IOperationsManager {
public:
    virtual ~IOperationsManager() = default;
    // False when an operation is registered under op's code already.
    virtual bool Register(std::shared_ptr<IOperation> op) = 0;
    virtual bool UnRegister(Operations::EType eType) = 0;
    // Server: runs one request; returns the response record's bytes or null,
    // and the return code for the response frame.
    virtual MMO::Network::ByteBuffer OnOperationRequested(Operations::EType eType,
                                                          std::span<const uint8_t> data, int32_t dataOffset,
                                                          ReturnCode& returnCode) = 0;
    // Client: dispatches one response; false when no exchange matches.
    virtual bool OnOperationResponsed(Operations::EType eType, int32_t uniqId, std::span<const uint8_t> data,
                                      int32_t dataOffset, ReturnCode returnCode) = 0;
};

}  // namespace MMO::Common
