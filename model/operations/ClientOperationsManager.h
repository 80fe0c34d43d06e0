#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "model/net/OperationResponse.h"
#include "model/net/ServerPeer.h"
#include "model/operations/ActiveOperationData.h"
#include "model/operations/IOperation.h"
#include "model/operations/IOperationsManager.h"
#include "model/operations/OperationTable.h"

namespace MMO::Network::Operations {

// The exchange id of a response that the server sends on its own.
inline constexpr int32_t kServerStartedExchangeId = -1;

// The operations of one client connection: numbers the exchanges from 1,
// remembers them, sends the request frames and dispatches the responses.
// Requests may be sent from any thread; responses are dispatched on the
// thread that services the connection.
class ClientOperationsManager : public MMO::Common::IOperationsManager {
public:
    // The peer is not owned and must outlive the manager. The manager lets
    // go of its exchanges when the peer's connection ends (OnConnectionLost).
    explicit ClientOperationsManager(ServerPeer* peer);
    ~ClientOperationsManager() override;
    ClientOperationsManager(const ClientOperationsManager&) = delete;
    ClientOperationsManager& operator=(const ClientOperationsManager&) = delete;

    bool Register(std::shared_ptr<MMO::Common::IOperation> op) override;
    bool UnRegister(MMO::Common::Operations::EType eType) override;
    // Not supported on the client: throws NotImplementedError.
    ByteBuffer OnOperationRequested(MMO::Common::Operations::EType eType, std::span<const uint8_t> data,
                                    int32_t dataOffset, MMO::Common::ReturnCode& returnCode) override;
    // Finds and removes the exchange iOpId (or, for -1, makes a handler of
    // the registered operation), runs the handler and the callback outside
    // the lock and disposes the handler. False when nothing matches. Errors
    // of the handler or the callback propagate after the disposal.
    bool OnOperationResponsed(MMO::Common::Operations::EType eType, int32_t iOpId,
                              std::span<const uint8_t> data, int32_t dataOffset,
                              MMO::Common::ReturnCode returnCode) override;
    // The same for a response as the connection delivers it.
    bool OnOperationResponsed(const MMO::Network::OperationResponse& response);

    // Sends one request. False, with nothing sent or kept, when eType is not
    // registered. When the request cannot be serialized or sent, the exchange
    // is dropped again and the callback gets FAULED before the error (or the
    // false result of the connection) reaches the caller. exchangeId, when
    // given, receives the id the exchange took (0 when none was taken).
    bool RequestOperation(MMO::Common::Operations::EType eType,
                          std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          FinishCallback finishCallback, bool bReliable = true,
                          int32_t* exchangeId = nullptr);

    // Forgets an exchange that will never be answered: its handler is
    // disposed and its callback never runs, as for a lost answer. False when
    // the id is not awaited (answered already).
    bool DropExchange(int32_t id);

    // The connection has ended: every exchange in flight leaves the table
    // and its handler is disposed; no callback runs, as no answer will come.
    // An error of a Dispose propagates after all handlers were disposed.
    void OnConnectionLost();

    // Exchanges in flight.
    int WaitOperationsCount() const { return m_waitCount.load(std::memory_order_acquire); }

private:
    void FailExchange(int32_t id);
    // Removes exchange id from the table (caller holds m_locker); nullopt
    // when it is not awaited.
    std::optional<ActiveOperationData> TakeExchange(int32_t id);

    int32_t m_iNextOperationId = 0;
    ServerPeer* m_peer;
    mutable std::mutex m_locker;
    MMO::Common::OperationTable m_arOperations;
    std::unordered_map<int32_t, ActiveOperationData> m_arActiveOperations;
    std::atomic<int> m_waitCount{0};  // size of m_arActiveOperations, readable without the lock
};

}  // namespace MMO::Network::Operations
