#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "model/operations/BaseOperationHandler.h"
#include "model/operations/OperationErrors.h"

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
    // An answer without a record, or one that does not decode, raises
    // UnreadableAnswerError: a default record must never reach the
    // completion step as if the server had sent it.
    void ReadPeerData(std::span<const uint8_t> arData, int32_t dataOffset) override {
        if (dataOffset < 0 || static_cast<std::size_t>(dataOffset) >= arData.size())
            throw UnreadableAnswerError("the answer holds no record");
        if (arData[static_cast<std::size_t>(dataOffset)] != 0)
            throw UnreadableAnswerError("the answer's record is absent");
        try {
            if (this->CanReadInto(this->m_response))
                OperationData::ReadInto(*this->m_response, arData, dataOffset);
            else
                this->m_response = OperationData::From<T_RESPONSE>(arData, dataOffset);
        } catch (const Oradun::Vorb::VorbError& e) {
            throw UnreadableAnswerError(std::string("the answer does not decode: ") + e.what());
        }
    }
};

}  // namespace MMO::Common
