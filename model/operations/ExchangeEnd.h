#pragma once

#include <cstdint>
#include <string>

#include "base/EnumList.h"
#include "model/net/ReturnCode.h"

namespace MMO::Common {

// How one client exchange ended:
// ANSWERED: a readable answer with return code Ok;
// FAILURE_CODE: the server answered with another return code;
// UNREADABLE: the answer had no record, could not be decoded, or named
//   another operation than the one sent;
// TIMED_OUT: no answer before the exchange's deadline;
// CONNECTION_LOST: the connection ended (or was closed) first;
// NOT_SENT: the request never left (refused, too many in flight, error);
// COMPLETION_FAILED: the answer was read but the completion step raised an
//   error (which goes on to the connection; no callback runs).
#define RC_EEXCHANGEEND_LIST(X) \
    X(ANSWERED, 0)              \
    X(FAILURE_CODE, 1)          \
    X(UNREADABLE, 2) X(TIMED_OUT, 3) X(CONNECTION_LOST, 4) X(NOT_SENT, 5) X(COMPLETION_FAILED, 6)
RC_ENUM(EExchangeEnd, int32_t, RC_EEXCHANGEEND_LIST)

struct ExchangeEnd {
    EExchangeEnd kind = EExchangeEnd::ANSWERED;
    // The frame's code for ANSWERED and FAILURE_CODE; for the failures found
    // here, the code the failure step is given (kUnreadableAnswerCode,
    // kTimedOutCode), and OnNoResponce where no failure step runs.
    ReturnCode code = ReturnCode::Ok;
    // Why it failed, for logs and messages; empty when answered.
    std::string reason;
};

// The codes the client's own failures hand to OnFauled. Neither is ever sent
// on the wire for them: servers answer a failing handler InvalidOperation,
// and OnNoResponce never travels in a frame.
inline constexpr ReturnCode kUnreadableAnswerCode = ReturnCode::InvalidOperation;
inline constexpr ReturnCode kTimedOutCode = ReturnCode::OnNoResponce;

}  // namespace MMO::Common
