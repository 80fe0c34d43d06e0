#pragma once

#include <memory>

#include "model/operations/BaseOperationHandler.h"

namespace MMO::Common {

// Base of every client-side handler: the client receives the response.
template <OperationRecordType T_REQUEST, OperationRecordType T_RESPONSE>
class ClBaseOperationHandler : public BaseOperationHandler<T_REQUEST, T_RESPONSE> {
public:
    ClBaseOperationHandler() = default;
    // Keeps the caller's records (null keeps the fresh one).
    ClBaseOperationHandler(std::shared_ptr<T_REQUEST> req, std::shared_ptr<T_RESPONSE> resp) {
        if (req) this->m_request = std::move(req);
        if (resp) this->m_response = std::move(resp);
    }

protected:
    void ReadPeerData(std::span<const uint8_t> arData, int32_t dataOffset) override {
        this->m_response = OperationData::From<T_RESPONSE>(arData, dataOffset);
    }
};

}  // namespace MMO::Common
