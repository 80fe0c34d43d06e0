#pragma once

#include <memory>
#include <string>

#include "model/net/LogLimiter.h"
#include "model/net/SendParameters.h"
#include "model/operations/IOperation.h"
#include "model/operations/IOperationsManager.h"
#include "model/operations/OperationTable.h"

namespace MMO::Network::Operations {

// Runs received requests and turns each handler's result into the return
// code of its response frame. Has no lock: requests run on several worker
// threads at once and only read the table, so register every operation
// before the first request arrives.
class ServerOperationsManager : public MMO::Common::IOperationsManager {
public:
    ServerOperationsManager() = default;

    bool Register(std::shared_ptr<MMO::Common::IOperation> op) override;
    bool UnRegister(MMO::Common::Operations::EType eType) override;
    // returnCode: OperationNotSupported (unregistered code, or the handler
    // could not be made or started), InvalidOperation (FAULED), OnNoResponce
    // (send nothing), CloseConnect, or Ok with the response record's bytes.
    // Errors are logged and give null.
    ByteBuffer OnOperationRequested(MMO::Common::Operations::EType eType, std::span<const uint8_t> data,
                                    int32_t dataOffset, MMO::Common::ReturnCode& returnCode) override;
    // Not supported on the server: throws NotImplementedError.
    bool OnOperationResponsed(MMO::Common::Operations::EType eType, int32_t uniqId,
                              std::span<const uint8_t> data, int32_t dataOffset,
                              MMO::Common::ReturnCode returnCode) override;

    // Kept for the server application; the manager does not read it.
    const SendParameters& CurrSendParams() const { return m_currSendParams; }
    void CurrSendParams(const SendParameters& params) { m_currSendParams = params; }
    // Starts the failure log line.
    const std::string& DebugInfo() const { return m_debugInfo; }
    void DebugInfo(std::string text) { m_debugInfo = std::move(text); }

private:
    MMO::Common::OperationTable m_arOperations;
    SendParameters m_currSendParams;
    std::string m_debugInfo;
    // A client can make a handler fail on every request (a bad body): its
    // lines are limited per operation code.
    LogLimiter m_logLimiter;
};

}  // namespace MMO::Network::Operations
