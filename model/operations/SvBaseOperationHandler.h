#pragma once

#include <memory>

#include "model/operations/BaseOperationHandler.h"
#include "model/operations/OperationErrors.h"

namespace MMO::Common {

// Base of every server-side handler: the server receives the request, from
// the connection end Peer.
template <OperationRecordType T_REQUEST, OperationRecordType T_RESPONSE, class T_PEER>
class SvBaseOperationHandler : public BaseOperationHandler<T_REQUEST, T_RESPONSE> {
public:
    explicit SvBaseOperationHandler(T_PEER peer) : m_peer(std::move(peer)) {}

    const T_PEER& Peer() const { return m_peer; }
    void Peer(T_PEER peer) { m_peer = std::move(peer); }

protected:
    // Reads a record of the current request's run-time type, so a handler
    // that put a subclass record in m_request receives that subclass.
    void ReadPeerData(std::span<const uint8_t> arData, int32_t dataOffset) override {
        if (this->CanReadInto(this->m_request)) {
            OperationData::ReadInto(*this->m_request, arData, dataOffset);
            return;
        }
        auto read = std::dynamic_pointer_cast<T_REQUEST>(this->m_request->ReadSameType(arData, dataOffset));
        if (!read) throw RecordTypeError("The request record is not of the handler's request type.");
        this->m_request = std::move(read);
    }

private:
    T_PEER m_peer;
};

}  // namespace MMO::Common
