#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/net/LogLimiter.h"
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
//
// Every exchange ends, and its handler hears how (OnExchangeEnd): answered,
// answered with a failure code, answered unreadably, timed out, lost with
// its connection, or never sent. At most MaxExchanges() wait at once.
class ClientOperationsManager : public MMO::Common::IOperationsManager {
public:
    // [Units: ms] how long an exchange waits for its answer unless the
    // connection sets its own time-out.
    static constexpr uint64_t kDefaultExchangeTimeoutMs = 30000;
    // Exchanges in flight at most unless the connection sets its own bound.
    static constexpr std::size_t kDefaultMaxExchanges = 1024;

    // Milliseconds of a steady clock; connections hand in the engine's real
    // time so that tests can step it.
    using Clock = std::function<uint64_t()>;

    // The peer is not owned and must outlive the manager. The manager lets
    // go of its exchanges when the peer's connection ends (OnConnectionLost).
    explicit ClientOperationsManager(ServerPeer* peer);
    // Exchanges still in flight end as CONNECTION_LOST ("connection
    // closed"), without callbacks; errors of their handlers are swallowed.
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
    // the lock and disposes the handler. False when nothing matches. An
    // answer without a readable record, or one whose eType is not the code
    // the exchange was sent with, fails the exchange (UNREADABLE: OnFauled
    // with kUnreadableAnswerCode, the callback with FAULED) and is logged,
    // limited. Errors of the completion step or the callback propagate
    // after the disposal.
    bool OnOperationResponsed(MMO::Common::Operations::EType eType, int32_t iOpId,
                              std::span<const uint8_t> data, int32_t dataOffset,
                              MMO::Common::ReturnCode returnCode) override;
    // The same for a response as the connection delivers it.
    bool OnOperationResponsed(const MMO::Network::OperationResponse& response);

    // Sends one request. False, with nothing sent or kept, when eType is not
    // registered. When the request cannot be serialized or sent, or
    // MaxExchanges() wait already, the exchange ends NOT_SENT and the callback
    // gets FAULED before the error (or false) reaches the caller. exchangeId,
    // when given, receives the id the exchange took (0 only for a code that
    // is not registered).
    bool RequestOperation(MMO::Common::Operations::EType eType,
                          std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          FinishCallback finishCallback, bool bReliable = true,
                          int32_t* exchangeId = nullptr);

    // Forgets an exchange that will never be answered: its handler hears
    // TIMED_OUT ("dropped unanswered") and is disposed, and its callback
    // never runs, as for a lost answer. False when the id is not awaited
    // (answered already).
    bool DropExchange(int32_t id);

    // The connection has ended: every exchange in flight leaves the table,
    // its handler hears CONNECTION_LOST and is disposed; no callback runs, as
    // no answer will come. An error of a handler propagates after all were
    // told.
    void OnConnectionLost();

    // Fails every exchange whose deadline has passed: OnFauled with
    // kTimedOutCode, TIMED_OUT, the callback with FAULED; each is logged,
    // limited. The connection calls it from its pump. Returns how many ended;
    // an error of a handler or callback propagates after all were ended.
    int ExpireExchanges();

    // null: the steady clock. Set before the first request.
    void SetClock(Clock clock);
    // The limiter the manager's lines count against (not null). Set before
    // the first request.
    void SetLogLimiter(std::shared_ptr<LogLimiter> limiter) {
        if (limiter) m_logLimiter = std::move(limiter);
    }
    // The connection the lines name and count under ("reception", "stats",
    // "game"). Set before the first request.
    void SetLogSource(std::string source) { m_logSource = std::move(source); }
    const std::string& LogSource() const { return m_logSource; }
    // [Limit: >= 1] [Units: ms] for requests made afterwards.
    void SetExchangeTimeout(uint64_t timeoutMs);
    uint64_t ExchangeTimeoutMs() const;
    // [Limit: >= 1]
    void SetMaxExchanges(std::size_t maxExchanges);
    std::size_t MaxExchanges() const;

    // Exchanges in flight.
    int WaitOperationsCount() const { return m_waitCount.load(std::memory_order_acquire); }

private:
    // Ends exchange id, if it still waits, as NOT_SENT.
    void FailUnsent(int32_t id, std::string reason);
    uint64_t NowMs() const;  // caller holds m_locker
    // Removes exchange id from the table (caller holds m_locker); nullopt
    // when it is not awaited.
    std::optional<ActiveOperationData> TakeExchange(int32_t id);

    int32_t m_iNextOperationId = 0;
    ServerPeer* m_peer;
    mutable std::mutex m_locker;
    MMO::Common::OperationTable m_arOperations;
    std::unordered_map<int32_t, ActiveOperationData> m_arActiveOperations;
    // Nodes of ended exchanges, reused by the next ones so that an exchange
    // allocates no node; under m_locker.
    std::vector<std::unordered_map<int32_t, ActiveOperationData>::node_type> m_spareNodes;
    static constexpr std::size_t kMaxSpareNodes = 64;
    std::atomic<int> m_waitCount{0};  // size of m_arActiveOperations, readable without the lock
    Clock m_clock;
    uint64_t m_exchangeTimeoutMs = kDefaultExchangeTimeoutMs;
    std::size_t m_maxExchanges = kDefaultMaxExchanges;
    // No exchange's deadline comes before it (it may be earlier than the
    // earliest one still waiting: answers do not move it).
    uint64_t m_earliestDeadlineMs = UINT64_MAX;
    // Shared with the client's other connections where its context gives one.
    std::shared_ptr<LogLimiter> m_logLimiter = std::make_shared<LogLimiter>();
    std::string m_logSource = "server";
};

}  // namespace MMO::Network::Operations
