/*
 * Tracks the client's requests from sending to their end. RequestOperation puts an entry under a
 * new id into a table and sends the request; the entry leaves through an answer, a time-out, a
 * failed send, a drop, a lost connection or destruction, and whoever takes it out ends the
 * exchange. m_locker guards the table, the settings and the registered operations. Handlers are
 * ended and callbacks run after it is released, so they may send again. Time-outs happen only when
 * ExpireExchanges is called, so the owner has to call it regularly.
 */
#include "model/operations/ClientOperationsManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ScopeExit.h"
#include "model/net/ErrorText.h"
#include "model/operations/OperationErrors.h"

namespace MMO::Network::Operations {

using MMO::Common::EExchangeEnd;
using MMO::Common::EOpRet;
using MMO::Common::ExchangeEnd;
using MMO::Common::IOperation;
using MMO::Common::IOperationHandler;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;

namespace {

std::string ExchangeName(int32_t id, EType eType) {
    return MMO::Common::Operations::ToString(eType) + " (exchange " + std::to_string(id) + ")";
}

// Ends an exchange that got no usable answer: the failure step (when one is
// due), the end, then the callback with FAULED; the handler is disposed also
// when one of them throws.
void EndFailed(const std::shared_ptr<IOperationHandler>& handler, const FinishCallback& callback,
               const ExchangeEnd& end, bool failureStep) {
    Oradun::ScopeExit dispose([&] { handler->Dispose(); });
    if (failureStep) handler->OnFauled(end.code);
    // Told before the callback, so that a callback asking the handler for its exchange result
    // already finds it.
    handler->OnExchangeEnd(end);
    if (callback) callback(handler, EOpRet::FAULED);
}

using Exchanges = std::vector<std::pair<int32_t, ActiveOperationData>>;

// Moves every exchange out of table (the caller holds its lock).
Exchanges TakeAll(std::unordered_map<int32_t, ActiveOperationData>& table) {
    Exchanges all;
    all.reserve(table.size());
    // Only the entries move here; ending them is left to the caller, after it has released the
    // lock.
    for (auto& entry : table) all.emplace_back(entry.first, std::move(entry.second));
    table.clear();
    return all;
}

// Ends each of entries (in id order) with endOne; the first error is
// rethrown after all were ended, unless swallow.
template <typename EndOne>
void EndEach(Exchanges& entries, bool swallow, EndOne endOne) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::exception_ptr firstError;
    for (auto& item : entries) {
        try {
            endOne(item.first, item.second);
        } catch (...) {
            // Keeps going after an error, so that one throwing handler does not leave the others
            // waiting. Errors after the first are lost.
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError && !swallow) std::rethrow_exception(firstError);
}

// Tells every handler of entries that its exchange is over without an
// answer, and disposes it; no callback runs.
void EndWithoutAnswer(Exchanges& entries, const ExchangeEnd& end, bool swallow) {
    EndEach(entries, swallow, [&](int32_t, ActiveOperationData& entry) {
        auto& handler = entry.m_handler;
        if (!handler) return;
        Oradun::ScopeExit dispose([&] { handler->Dispose(); });
        handler->OnExchangeEnd(end);
    });
}

}  // namespace

ClientOperationsManager::ClientOperationsManager(ServerPeer* peer) : m_peer(peer) {
    if (m_peer) m_peer->SetConnectionEndedHook([this] { OnConnectionLost(); });
}

ClientOperationsManager::~ClientOperationsManager() {
    // The hook captures this, so it is removed before any member goes away. The peer must
    // therefore outlive the manager.
    if (m_peer) m_peer->SetConnectionEndedHook(nullptr);
    Exchanges left;
    {
        std::lock_guard lock(m_locker);
        left = TakeAll(m_arActiveOperations);
    }
    // Errors are swallowed because an exception leaving a destructor would end the process.
    EndWithoutAnswer(left, {EExchangeEnd::CONNECTION_LOST, ReturnCode::OnNoResponce, "connection closed"},
                     /*swallow=*/true);
}

void ClientOperationsManager::OnConnectionLost() {
    Exchanges lost;
    {
        std::lock_guard lock(m_locker);
        lost = TakeAll(m_arActiveOperations);
        m_waitCount.store(0, std::memory_order_release);
    }
    EndWithoutAnswer(lost, {EExchangeEnd::CONNECTION_LOST, ReturnCode::OnNoResponce, "connection lost"},
                     /*swallow=*/false);
}

int ClientOperationsManager::ExpireExchanges() {
    Exchanges expired;
    uint64_t timeoutMs = 0;
    {
        std::lock_guard lock(m_locker);
        timeoutMs = m_exchangeTimeoutMs;
        const uint64_t now = NowMs();
        // m_earliestDeadlineMs is a lower bound: sending can lower it, but an answer does not
        // raise it. Until it is reached the scan is skipped. With deadlines 5000 and 8000 and the
        // first exchange answered, the call at 5000 scans, finds nothing and moves the bound to
        // 8000.
        if (now >= m_earliestDeadlineMs) {
            uint64_t earliest = UINT64_MAX;
            for (auto it = m_arActiveOperations.begin(); it != m_arActiveOperations.end();) {
                if (it->second.m_deadlineMs <= now) {
                    expired.emplace_back(it->first, std::move(it->second));
                    it = m_arActiveOperations.erase(it);
                } else {
                    earliest = std::min(earliest, it->second.m_deadlineMs);
                    ++it;
                }
            }
            m_earliestDeadlineMs = earliest;
            m_waitCount.store(static_cast<int>(m_arActiveOperations.size()), std::memory_order_release);
        }
    }
    m_logLimiter->Flush();
    if (expired.empty()) return 0;
    const ExchangeEnd end{EExchangeEnd::TIMED_OUT, MMO::Common::kTimedOutCode,
                          "no answer within " + std::to_string(timeoutMs) + " ms"};
    // Runs without the lock. If a handler or callback throws, the caller gets that error instead
    // of the count, but only after every expired exchange was ended.
    EndEach(expired, /*swallow=*/false, [&](int32_t id, ActiveOperationData& entry) {
        m_logLimiter->Warn(
            m_logSource, "time-out",
            m_logSource + ": " + ExchangeName(id, entry.m_eType) + " timed out: " + end.reason);
        EndFailed(entry.m_handler, entry.m_finishCallback, end, /*failureStep=*/true);
    });
    return static_cast<int>(expired.size());
}

// An empty clock brings back the steady clock. The clock is called with m_locker held, so it must
// not call into the manager, and deadlines already in the table keep the old clock's scale.
void ClientOperationsManager::SetClock(Clock clock) {
    std::lock_guard lock(m_locker);
    m_clock = std::move(clock);
}

// Applies to requests sent from now on; those in flight keep the deadline they were given. Zero
// becomes 1.
void ClientOperationsManager::SetExchangeTimeout(uint64_t timeoutMs) {
    std::lock_guard lock(m_locker);
    m_exchangeTimeoutMs = std::max<uint64_t>(timeoutMs, 1);
}

uint64_t ClientOperationsManager::ExchangeTimeoutMs() const {
    std::lock_guard lock(m_locker);
    return m_exchangeTimeoutMs;
}

// Lowering the bound ends nothing in flight: new requests are refused until the table has shrunk
// below it. Zero becomes 1, as it would refuse every request.
void ClientOperationsManager::SetMaxExchanges(std::size_t maxExchanges) {
    std::lock_guard lock(m_locker);
    m_maxExchanges = std::max<std::size_t>(maxExchanges, 1);
}

std::size_t ClientOperationsManager::MaxExchanges() const {
    std::lock_guard lock(m_locker);
    return m_maxExchanges;
}

// Call with m_locker held, as it reads m_clock. The steady clock does not jump when the system
// time is changed.
uint64_t ClientOperationsManager::NowMs() const {
    if (m_clock) return m_clock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool ClientOperationsManager::Register(std::shared_ptr<IOperation> op) {
    std::lock_guard lock(m_locker);
    return m_arOperations.Register(std::move(op), this);
}

// Exchanges of this type in flight still get their answers, since these are matched by id; only
// new requests and server-started exchanges look the type up.
bool ClientOperationsManager::UnRegister(EType eType) {
    std::lock_guard lock(m_locker);
    return m_arOperations.UnRegister(eType);
}

ByteBuffer ClientOperationsManager::OnOperationRequested(EType, std::span<const uint8_t>, int32_t,
                                                         ReturnCode&) {
    throw MMO::Common::NotImplementedError();
}

// True means that the request was sent, not that it was answered. A full table or a refusing
// connection gives false after the callback ran with FAULED; an error while building or sending
// ends the exchange the same way and is then rethrown.
bool ClientOperationsManager::RequestOperation(EType eType, std::shared_ptr<IOperationHandler> handler,
                                               FinishCallback finishCallback, bool bReliable,
                                               int32_t* exchangeId) {
    if (!handler) throw std::invalid_argument("RequestOperation needs a handler");
    if (exchangeId) *exchangeId = 0;
    int32_t id = 0;
    bool sent = false;
    std::size_t full = 0;  // the bound, when the table had no room
    try {
        std::lock_guard lock(m_locker);
        // For an unregistered type the handler is neither ended nor disposed, no callback runs and
        // the exchange id stays 0.
        if (!m_arOperations.Find(eType)) return false;
        id = ++m_iNextOperationId;
        // Set before anything can end the exchange, so a callback that runs before this call
        // returns already finds the id.
        if (exchangeId) *exchangeId = id;
        if (m_arActiveOperations.size() >= m_maxExchanges) {
            full = m_maxExchanges;
        } else {
            const uint64_t deadline = NowMs() + m_exchangeTimeoutMs;
            if (m_spareNodes.empty()) {
                m_arActiveOperations[id] = ActiveOperationData{handler, finishCallback, eType, deadline};
            } else {
                // Reuses a map node that TakeExchange kept, which saves an allocation per request;
                // a node's key may be changed while it is outside the map.
                auto node = std::move(m_spareNodes.back());
                m_spareNodes.pop_back();
                node.key() = id;
                node.mapped() = ActiveOperationData{handler, finishCallback, eType, deadline};
                m_arActiveOperations.insert(std::move(node));
            }
            m_earliestDeadlineMs = std::min(m_earliestDeadlineMs, deadline);
            m_waitCount.store(static_cast<int>(m_arActiveOperations.size()), std::memory_order_release);
            auto body = handler->GetRequest()->To();
            OperationRequest request(static_cast<uint8_t>(eType), id, MakeByteBuffer(std::move(body)), 0);
            if (m_peer == nullptr) throw std::logic_error("RequestOperation without a connection");
            // Sent with the lock held and the entry in place, so an answer handled on another
            // thread waits for the lock and then finds its exchange.
            sent = m_peer->RequestOperation(request, bReliable);
        }
    } catch (...) {
        // Unwinding has released the lock by now, so FailUnsent can take it. An id of 0 means that
        // nothing was entered yet.
        if (id != 0) FailUnsent(id, MMO::Common::ErrorText::OfCurrent().Message);
        throw;
    }
    // SetMaxExchanges keeps the bound at 1 or more, so 0 can stand for a table that had room. The
    // refused exchange never entered the table and is ended directly.
    if (full != 0) {
        const std::string reason = std::to_string(full) + " exchanges in flight already";
        m_logLimiter->Warn(m_logSource, "too many exchanges",
                           m_logSource + ": " + ExchangeName(id, eType) + " not sent: " + reason);
        EndFailed(handler, finishCallback, {EExchangeEnd::NOT_SENT, ReturnCode::OnNoResponce, reason},
                  /*failureStep=*/false);
        return false;
    }
    if (!sent) FailUnsent(id, "the connection refused the request");
    return sent;
}

// An exchange whose request never left: nothing will answer it, so it leaves
// the table and its callback hears of the failure now.
void ClientOperationsManager::FailUnsent(int32_t id, std::string reason) {
    std::optional<ActiveOperationData> entry;
    {
        std::lock_guard lock(m_locker);
        entry = TakeExchange(id);
    }
    if (!entry) return;  // a response got here first
    EndFailed(entry->m_handler, entry->m_finishCallback,
              {EExchangeEnd::NOT_SENT, ReturnCode::OnNoResponce, std::move(reason)}, /*failureStep=*/false);
}

// Gives up on an exchange quietly: the handler hears of a time-out, but neither its failure step
// nor the callback runs. False when the exchange is already over; a later answer to it is ignored.
bool ClientOperationsManager::DropExchange(int32_t id) {
    std::optional<ActiveOperationData> entry;
    {
        std::lock_guard lock(m_locker);
        entry = TakeExchange(id);
    }
    if (!entry) return false;
    Oradun::ScopeExit dispose([&] { entry->m_handler->Dispose(); });
    entry->m_handler->OnExchangeEnd(
        {EExchangeEnd::TIMED_OUT, ReturnCode::OnNoResponce, "dropped unanswered"});
    return true;
}

// Call with m_locker held. Removal decides who ends the exchange: a second taker gets nullopt, so
// an answer and a time-out cannot both end it.
std::optional<ActiveOperationData> ClientOperationsManager::TakeExchange(int32_t id) {
    auto it = m_arActiveOperations.find(id);
    if (it == m_arActiveOperations.end()) return std::nullopt;
    auto node = m_arActiveOperations.extract(it);
    ActiveOperationData entry = std::move(node.mapped());
    if (m_spareNodes.size() < kMaxSpareNodes) {
        // A moved-from std::function may still hold its target, so the entry is cleared; otherwise
        // a spare node could keep alive what the callback captured.
        node.mapped() = {};
        m_spareNodes.push_back(std::move(node));
    }
    m_waitCount.store(static_cast<int>(m_arActiveOperations.size()), std::memory_order_release);
    return entry;
}

bool ClientOperationsManager::OnOperationResponsed(const MMO::Network::OperationResponse& response) {
    std::span<const uint8_t> data;
    // Without parameters the span stays empty, and a handler that expects a record then reports an
    // unreadable answer. The span only points into response, which must live until the call
    // returns.
    if (response.Parameters) data = *response.Parameters;
    return OnOperationResponsed(static_cast<EType>(response.OperationCode), response.UniqId, data,
                                response.DataOffset, response.ReturnCode);
}

// False means that nothing was waiting: the id is unknown or already ended, or the server started
// an exchange that has no handler here. True means that the exchange was ended, even if it failed.
bool ClientOperationsManager::OnOperationResponsed(EType eType, int32_t iOpId, std::span<const uint8_t> data,
                                                   int32_t dataOffset, ReturnCode returnCode) {
    std::shared_ptr<IOperationHandler> handler;
    FinishCallback callback;
    // Starts out equal to eType, so that a server-started exchange, which has no sent code, passes
    // the mismatch check below.
    EType sentType = eType;
    {
        std::unique_lock lock(m_locker);
        if (iOpId == kServerStartedExchangeId) {
            auto op = m_arOperations.Find(eType);
            if (!op) return false;
            // Outside the lock, so that a handler's constructor may send.
            // Client operation classes give no CreateHandler: the error goes
            // to the connection, which logs it.
            lock.unlock();
            handler = op->CreateHandler();
            if (!handler) return false;
        } else {
            auto entry = TakeExchange(iOpId);
            if (!entry) return false;
            handler = std::move(entry->m_handler);
            callback = std::move(entry->m_finishCallback);
            sentType = entry->m_eType;
        }
    }
    auto unreadable = [&](const std::string& reason) {
        m_logLimiter->Warn(
            m_logSource, "unreadable answer",
            m_logSource + ": Unreadable answer to " + ExchangeName(iOpId, sentType) + ": " + reason);
        EndFailed(handler, callback, {EExchangeEnd::UNREADABLE, MMO::Common::kUnreadableAnswerCode, reason},
                  /*failureStep=*/true);
        return true;
    };
    // The server answered this exchange as another operation: its record
    // cannot be read as ours.
    if (eType != sentType)
        return unreadable("answered as " + MMO::Common::Operations::ToString(eType) + ", sent as " +
                          MMO::Common::Operations::ToString(sentType));
    // Checked after the mismatch, so a failure code under the wrong operation counts as
    // unreadable. The record is not read for a failure.
    if (returnCode != ReturnCode::Ok) {
        EndFailed(handler, callback,
                  {EExchangeEnd::FAILURE_CODE, returnCode,
                   std::string("answered ") + MMO::Common::ToString(returnCode)},
                  /*failureStep=*/true);
        return true;
    }
    EOpRet ret = EOpRet::SUCCESS;
    {
        Oradun::ScopeExit dispose([&] { handler->Dispose(); });
        try {
            ret = handler->Start(data, dataOffset);
        } catch (const MMO::Common::UnreadableAnswerError& e) {
            // EndFailed disposes the handler itself; without the release it would be disposed
            // twice.
            dispose.Release();
            return unreadable(e.what());
        } catch (...) {
            // The completion step failed: no callback (the connection logs
            // the error), but whoever waits hears of it.
            handler->OnExchangeEnd(
                {EExchangeEnd::COMPLETION_FAILED, ReturnCode::Ok,
                 "the completion step failed: " + MMO::Common::ErrorText::OfCurrent().Message});
            throw;
        }
        // ANSWERED says that the answer was read and the completion step returned; the step's own
        // verdict, which may be FAULED, goes to the callback in ret.
        handler->OnExchangeEnd({EExchangeEnd::ANSWERED, ReturnCode::Ok, {}});
        if (callback) callback(handler, ret);
    }
    return true;
}

}  // namespace MMO::Network::Operations
