#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "model/net/ReturnCode.h"
#include "model/operations/EOpRet.h"
#include "model/operations/ExchangeEnd.h"
#include "model/operations/OperationData.h"

namespace MMO::Common {

// Runs one exchange on one side: reads the record the other side sent and
// completes the step. Used for one exchange, then disposed by the manager.
class IOperationHandler {
public:
    virtual ~IOperationHandler() = default;
    // Reads the peer's record from arData at dataOffset, then runs the step.
    virtual EOpRet Start(std::span<const uint8_t> arData, int32_t dataOffset) = 0;
    virtual std::shared_ptr<OperationData> GetRequest() const = 0;
    virtual std::shared_ptr<OperationData> GetResponse() const = 0;
    // The exchange failed with code; the response record is not read.
    virtual void OnFauled(ReturnCode code) = 0;
    virtual void Dispose() = 0;
    // The client manager tells a handler once how its exchange ended: after
    // the failure or completion step and before the callback, and also where
    // no callback runs (a lost connection).
    virtual void OnExchangeEnd(const ExchangeEnd& end) = 0;
    // What OnExchangeEnd was told; nullopt while the exchange runs.
    virtual const std::optional<ExchangeEnd>& ExchangeResult() const = 0;
};

}  // namespace MMO::Common
