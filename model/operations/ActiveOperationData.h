#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "model/operations/EOpRet.h"
#include "model/operations/EType.h"
#include "model/operations/IOperationHandler.h"

namespace MMO::Network::Operations {

// Called once when an exchange completes, with its handler and the result
// (FAULED for a failed exchange).
using FinishCallback =
    std::function<void(const std::shared_ptr<MMO::Common::IOperationHandler>&, MMO::Common::EOpRet)>;

// One exchange in flight.
struct ActiveOperationData {
    std::shared_ptr<MMO::Common::IOperationHandler> m_handler;
    FinishCallback m_finishCallback;           // may be empty
    MMO::Common::Operations::EType m_eType{};  // the code the request was sent with
    uint64_t m_deadlineMs = 0;                 // on the manager's clock
};

}  // namespace MMO::Network::Operations
