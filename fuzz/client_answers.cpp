// Hands arbitrary bytes to a client operations manager as the answer to a
// Login exchange: byte 0 is the operation code the answer names, byte 1 the
// return code, the rest the body. Whatever the bytes, the exchange ends
// exactly once, and only an Ok answer naming Login with a record that reads
// counts as answered (never a default record taken for the server's).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "model/net/ServerPeer.h"
#include "model/operations/BaseOperation.h"
#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/ClientOperationsManager.h"
#include "model/operations/catalog/LoginOperations.h"

namespace {

using namespace MMO::Common;
using MMO::Common::Operations::EType;
using MMO::Common::Operations::Login;

class AcceptingPeer : public MMO::Network::ServerPeer {
public:
    AcceptingPeer() : ServerPeer(nullptr) {}
    bool RequestOperation(const MMO::Network::OperationRequest&, bool) override { return true; }
};

class LoginOperation : public BaseOperation {
public:
    EType OpType() const override { return EType::Login; }
};

class LoginHandler : public ClBaseOperationHandler<Login::Request, Login::Response> {
public:
    int starts = 0;

protected:
    EOpRet OnStart() override {
        ++starts;
        return EOpRet::SUCCESS;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    AcceptingPeer peer;
    MMO::Network::Operations::ClientOperationsManager manager(&peer);
    manager.Register(std::make_shared<LoginOperation>());
    auto handler = std::make_shared<LoginHandler>();
    int calls = 0;
    EOpRet last = EOpRet::CLOSE_CONNECT;
    manager.RequestOperation(EType::Login, handler, [&](const auto&, EOpRet r) {
        ++calls;
        last = r;
    });
    const auto code = static_cast<EType>(data[0]);
    const auto returnCode = static_cast<ReturnCode>(data[1]);
    const std::span<const uint8_t> body(data + 2, size - 2);
    manager.OnOperationResponsed(code, 1, body, 0, returnCode);

    const auto& end = handler->ExchangeResult();
    if (!end || calls != 1 || manager.WaitOperationsCount() != 0) std::abort();
    const bool answered = end->kind == EExchangeEnd::ANSWERED;
    if (answered != (last == EOpRet::SUCCESS)) std::abort();
    if (answered && (code != EType::Login || returnCode != ReturnCode::Ok || body.empty() || body[0] != 0 ||
                     handler->starts != 1))
        std::abort();
    if (!answered && (handler->starts != 0 || end->reason.empty())) std::abort();
    return 0;
}
