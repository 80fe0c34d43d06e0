/*
 * Defines an echo operation for both ends of a connection: the client handler carries a
 * PingRequest out, and the server operation creates a handler that copies its fields into a
 * PingResponse. Both operation classes report kPingCode, which ties the two sides together.
 */
#pragma once
// The small operation the network benchmarks send: a number and a short text,
// echoed back by the server's handler.
#include <cstdint>
#include <memory>
#include <string>

#include "model/operations/BaseOperation.h"
#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/SvBaseOperationHandler.h"
#include "model/serializer/VorbRecord.h"

namespace RcBench {

// Reuses an existing operation code, so an endpoint using these classes cannot tell a ping from
// that operation by its code.
inline constexpr MMO::Common::Operations::EType kPingCode = MMO::Common::Operations::EType::Cl2Rc_GetUserInfo;

struct PingRequest : MMO::Common::OperationRecord<PingRequest> {
    int32_t m_value = 0;
    std::string m_text;
    // The record lists its fields by hand; a new member must be added here as well.
    VORB_RECORD(PingRequest, m_value, m_text)
};
struct PingResponse : MMO::Common::OperationRecord<PingResponse> {
    int32_t m_value = 0;
    std::string m_text;
    VORB_RECORD(PingResponse, m_value, m_text)
};

class PingClientHandler : public MMO::Common::ClBaseOperationHandler<PingRequest, PingResponse> {};
class PingOperation : public MMO::Common::BaseOperation {
public:
    MMO::Common::Operations::EType OpType() const override { return kPingCode; }
};
class PingServerHandler : public MMO::Common::SvBaseOperationHandler<PingRequest, PingResponse, int> {
public:
    PingServerHandler() : SvBaseOperationHandler(0) {}

protected:
    // Copies both fields unchanged, so the reply's payload grows with the request's text.
    MMO::Common::EOpRet OnStart() override {
        m_response->m_value = m_request->m_value;
        m_response->m_text = m_request->m_text;
        return MMO::Common::EOpRet::SUCCESS;
    }
};
class PingServerOperation : public MMO::Common::BaseOperation {
public:
    MMO::Common::Operations::EType OpType() const override { return kPingCode; }
    std::shared_ptr<MMO::Common::IOperationHandler> CreateHandler() override {
        return std::make_shared<PingServerHandler>();
    }
};

}  // namespace RcBench
