#include "model/operations/ClientOperationsManager.h"

#include <exception>
#include <optional>

#include "base/ScopeExit.h"
#include "model/operations/OperationErrors.h"

namespace MMO::Network::Operations {

using MMO::Common::EOpRet;
using MMO::Common::IOperation;
using MMO::Common::IOperationHandler;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;

ClientOperationsManager::ClientOperationsManager(ServerPeer* peer) : m_peer(peer) {
    if (m_peer) m_peer->SetConnectionEndedHook([this] { OnConnectionLost(); });
}

ClientOperationsManager::~ClientOperationsManager() {
    if (m_peer) m_peer->SetConnectionEndedHook(nullptr);
}

void ClientOperationsManager::OnConnectionLost() {
    std::unordered_map<int32_t, ActiveOperationData> lost;
    {
        std::lock_guard lock(m_locker);
        lost.swap(m_arActiveOperations);
        m_waitCount.store(0, std::memory_order_release);
    }
    std::exception_ptr firstError;
    for (auto& [id, entry] : lost) {
        try {
            if (entry.m_handler) entry.m_handler->Dispose();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
}

bool ClientOperationsManager::Register(std::shared_ptr<IOperation> op) {
    std::lock_guard lock(m_locker);
    return m_arOperations.Register(std::move(op), this);
}

bool ClientOperationsManager::UnRegister(EType eType) {
    std::lock_guard lock(m_locker);
    return m_arOperations.UnRegister(eType);
}

ByteBuffer ClientOperationsManager::OnOperationRequested(EType, std::span<const uint8_t>, int32_t,
                                                         ReturnCode&) {
    throw MMO::Common::NotImplementedError();
}

bool ClientOperationsManager::RequestOperation(EType eType, std::shared_ptr<IOperationHandler> handler,
                                               FinishCallback finishCallback, bool bReliable,
                                               int32_t* exchangeId) {
    if (!handler) throw std::invalid_argument("RequestOperation needs a handler");
    if (exchangeId) *exchangeId = 0;
    int32_t id = 0;
    bool sent = false;
    try {
        std::lock_guard lock(m_locker);
        if (!m_arOperations.Find(eType)) return false;
        id = ++m_iNextOperationId;
        if (exchangeId) *exchangeId = id;
        m_arActiveOperations[id] = ActiveOperationData{handler, finishCallback};
        m_waitCount.store(static_cast<int>(m_arActiveOperations.size()), std::memory_order_release);
        auto body = handler->GetRequest()->To();
        OperationRequest request(static_cast<uint8_t>(eType), id, MakeByteBuffer(std::move(body)), 0);
        if (m_peer == nullptr) throw std::logic_error("RequestOperation without a connection");
        sent = m_peer->RequestOperation(request, bReliable);
    } catch (...) {
        if (id != 0) FailExchange(id);
        throw;
    }
    if (!sent) FailExchange(id);
    return sent;
}

// An exchange whose request never left: nothing will answer it, so it leaves
// the table and its callback hears of the failure now.
void ClientOperationsManager::FailExchange(int32_t id) {
    std::optional<ActiveOperationData> entry;
    {
        std::lock_guard lock(m_locker);
        entry = TakeExchange(id);
    }
    if (!entry) return;  // a response got here first
    Oradun::ScopeExit dispose([&] { entry->m_handler->Dispose(); });
    if (entry->m_finishCallback) entry->m_finishCallback(entry->m_handler, EOpRet::FAULED);
}

bool ClientOperationsManager::DropExchange(int32_t id) {
    std::optional<ActiveOperationData> entry;
    {
        std::lock_guard lock(m_locker);
        entry = TakeExchange(id);
    }
    if (!entry) return false;
    entry->m_handler->Dispose();
    return true;
}

std::optional<ActiveOperationData> ClientOperationsManager::TakeExchange(int32_t id) {
    auto it = m_arActiveOperations.find(id);
    if (it == m_arActiveOperations.end()) return std::nullopt;
    ActiveOperationData entry = std::move(it->second);
    m_arActiveOperations.erase(it);
    m_waitCount.store(static_cast<int>(m_arActiveOperations.size()), std::memory_order_release);
    return entry;
}

bool ClientOperationsManager::OnOperationResponsed(const MMO::Network::OperationResponse& response) {
    std::span<const uint8_t> data;
    if (response.Parameters) data = *response.Parameters;
    return OnOperationResponsed(static_cast<EType>(response.OperationCode), response.UniqId, data,
                                response.DataOffset, response.ReturnCode);
}

bool ClientOperationsManager::OnOperationResponsed(EType eType, int32_t iOpId, std::span<const uint8_t> data,
                                                   int32_t dataOffset, ReturnCode returnCode) {
    std::shared_ptr<IOperationHandler> handler;
    FinishCallback callback;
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
        }
    }
    Oradun::ScopeExit dispose([&] { handler->Dispose(); });
    if (returnCode != ReturnCode::Ok) {
        handler->OnFauled(returnCode);
        if (callback) callback(handler, EOpRet::FAULED);
    } else {
        const EOpRet ret = handler->Start(data, dataOffset);
        if (callback) callback(handler, ret);
    }
    return true;
}

}  // namespace MMO::Network::Operations
