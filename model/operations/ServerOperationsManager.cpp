/*
 * Looks up the operation for a request's code, has it create a handler, runs the handler on the
 * received bytes and turns the result into a return code with an optional body. The return code
 * moves on in steps as the request advances, so the catch block can tell from it how far the
 * request got. A handler lives for one request and is disposed on success and failure alike.
 */
#include "model/operations/ServerOperationsManager.h"

#include "base/ScopeExit.h"
#include "model/net/NetCore.h"
#include "model/operations/IOperationHandler.h"
#include "model/operations/OperationErrors.h"

namespace MMO::Network::Operations {

using MMO::Common::EOpRet;
using MMO::Common::IOperation;
using MMO::Common::IOperationHandler;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;

bool ServerOperationsManager::Register(std::shared_ptr<IOperation> op) {
    return m_arOperations.Register(std::move(op), this);
}

bool ServerOperationsManager::UnRegister(EType eType) {
    return m_arOperations.UnRegister(eType);
}

bool ServerOperationsManager::OnOperationResponsed(EType, int32_t, std::span<const uint8_t>, int32_t,
                                                   ReturnCode) {
    throw MMO::Common::NotImplementedError();
}

ByteBuffer ServerOperationsManager::OnOperationRequested(EType eType, std::span<const uint8_t> data,
                                                         int32_t dataOffset, ReturnCode& returnCode) {
    returnCode = ReturnCode::OperationNotSupported;
    auto op = m_arOperations.Find(eType);
    if (!op) return nullptr;
    std::shared_ptr<IOperationHandler> handler;
    try {
        handler = op->CreateHandler();
        if (!handler) throw std::logic_error("CreateHandler gave no handler");
        // Declared after the null check, so Dispose runs only on a real handler. When something
        // below throws, unwinding disposes the handler before the catch block logs.
        Oradun::ScopeExit dispose([&] { handler->Dispose(); });
        ByteBuffer result;
        {
            const EOpRet ret = handler->Start(data, dataOffset);
            // Set only once Start has returned: an exception from Start still reports
            // OperationNotSupported, while FAULED keeps this value through its empty case.
            returnCode = ReturnCode::InvalidOperation;
            switch (ret) {
                case EOpRet::FAULED:
                    break;
                case EOpRet::SUCCESS_NO_RESPONCE:
                    returnCode = ReturnCode::OnNoResponce;
                    break;
                case EOpRet::CLOSE_CONNECT:
                    returnCode = ReturnCode::CloseConnect;
                    break;
                case EOpRet::SUCCESS:
                default: {
                    // Ok is set before To() runs, so a throw there reaches the catch block as Ok
                    // and is changed to InvalidOperation. A null response is no error: it stays Ok
                    // with the buffer left as constructed. Results without a case of their own
                    // also end here.
                    returnCode = ReturnCode::Ok;
                    if (auto response = handler->GetResponse()) result = MakeByteBuffer(response->To());
                    break;
                }
            }
        }
        return result;
    } catch (...) {
        const auto error = MMO::Common::ErrorText::OfCurrent();
        // A response record that failed to serialize must not go out as Ok
        // without a body.
        if (returnCode == ReturnCode::Ok) returnCode = ReturnCode::InvalidOperation;
        const std::string line =
            m_debugInfo + "/OnOperationRequested - FAULED:" + ToString(eType) + " E:" + error.FullText;
        // The message and trace lines go with their first line, never alone.
        if (m_logLimiter.Error(m_debugInfo, ToString(eType), line)) {
            auto log = NetCore::Log();
            log->Error(error.Message);
            log->Error(error.StackTrace);
        }
        return nullptr;
    }
}

}  // namespace MMO::Network::Operations
