/*
 * Lets a test run an echo exchange and choose, in the request itself, how the answering side ends
 * it. The request's mode and delay travel with its value and text to EchoServerHandler::OnStart,
 * which fills the response and then returns a result or throws. EchoClientHandler reports starts,
 * failures and disposals to a ClientTrace that the caller owns, while EchoServerOperation counts
 * disposals in a member of its own. Handlers keep plain pointers to these counters, so the
 * counters must outlive the handlers. They are atomic, so a test can read them while handlers run
 * on other threads.
 */
#pragma once
// A small operation of the tests' own.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/operations/BaseOperation.h"
#include "model/operations/ClBaseOperationHandler.h"
#include "model/operations/OperationData.h"
#include "model/operations/SvBaseOperationHandler.h"
#include "model/serializer/VorbRecord.h"
#include "tests/support/net/CapturingLogger.h"

namespace TestOps {

using MMO::Common::EOpRet;
using MMO::Common::Operations::EType;

// What the server-side echo handler does with a request.
enum class EchoMode : int32_t {
    Echo = 0,         // SUCCESS, response = request's value and text
    Fail = 1,         // FAULED
    NoResponse = 2,   // SUCCESS_NO_RESPONCE
    Close = 3,        // CLOSE_CONNECT
    Throw = 4,        // raises an error in OnStart
    BadResponse = 5,  // SUCCESS, but the response cannot be serialized
};

inline constexpr EType kEchoCode = EType::Cl2Rc_GetUserInfo;  // 22

struct EchoRequest : MMO::Common::OperationRecord<EchoRequest> {
    int32_t m_value = 0;
    EchoMode m_mode = EchoMode::Echo;
    int32_t m_delayUs = 0;  // the server handler sleeps this long
    std::string m_text;
    VORB_RECORD(EchoRequest, m_value, m_mode, m_delayUs, m_text)
};

struct EchoResponse : MMO::Common::OperationRecord<EchoResponse> {
    int32_t m_value = 0;
    std::string m_text;
    VORB_RECORD(EchoResponse, m_value, m_text)
};

// A response whose serialization fails.
struct UnwritableResponse : EchoResponse {
    std::vector<uint8_t> To() const override { throw std::runtime_error("response cannot be written"); }
};

// Counts what happened to client handlers.
struct ClientTrace {
    std::atomic<int> starts{0};
    std::atomic<int> fauled{0};
    std::atomic<int> disposed{0};
    // Stays -1 until the first OnFauled, and later holds the code of the latest failure.
    std::atomic<int> lastFailCode{-1};
};

class EchoClientHandler : public MMO::Common::ClBaseOperationHandler<EchoRequest, EchoResponse> {
public:
    // A null trace is allowed and turns counting off, since the methods test the pointer before
    // using it.
    explicit EchoClientHandler(ClientTrace* trace = nullptr, bool throwInStart = false)
        : m_trace(trace), m_throwInStart(throwInStart) {}
    void OnFauled(MMO::Common::ReturnCode code) override {
        if (m_trace) {
            ++m_trace->fauled;
            m_trace->lastFailCode = static_cast<int>(code);
        }
    }
    void Dispose() override {
        if (m_trace) ++m_trace->disposed;
    }

protected:
    EOpRet OnStart() override {
        // Counted before the throw below, so a start that fails still raises starts by one.
        if (m_trace) ++m_trace->starts;
        if (m_throwInStart) throw std::runtime_error("client handler failed");
        return EOpRet::SUCCESS;
    }

private:
    ClientTrace* m_trace;
    bool m_throwInStart;
};

// The client's definition: no CreateHandler, like every client operation.
class EchoOperation : public MMO::Common::BaseOperation {
public:
    explicit EchoOperation(EType code = kEchoCode) : m_code(code) {}
    EType OpType() const override { return m_code; }

private:
    EType m_code;
};

// A client definition that serves server-started exchanges (tests only).
class EchoPushOperation : public EchoOperation {
public:
    explicit EchoPushOperation(ClientTrace* trace) : m_trace(trace) {}
    std::shared_ptr<MMO::Common::IOperationHandler> CreateHandler() override {
        // Counts handlers made, not handlers started; the trace counts those separately in
        // OnStart.
        ++created;
        return std::make_shared<EchoClientHandler>(m_trace);
    }
    std::atomic<int> created{0};

private:
    ClientTrace* m_trace;
};

// The base class depends on PEER, so its members must be reached through this->, or the names
// would not be found when the template is compiled.
template <class PEER>
class EchoServerHandler : public MMO::Common::SvBaseOperationHandler<EchoRequest, EchoResponse, PEER> {
public:
    explicit EchoServerHandler(PEER peer, std::atomic<int>* disposed)
        : MMO::Common::SvBaseOperationHandler<EchoRequest, EchoResponse, PEER>(std::move(peer)),
          m_disposed(disposed) {}
    void Dispose() override {
        if (m_disposed) ++*m_disposed;
    }

protected:
    EOpRet OnStart() override {
        const auto& req = *this->m_request;
        // The sleep comes before the response is filled and blocks the calling thread; 2000 holds
        // it for 2 ms, while zero or a negative delay skips it.
        if (req.m_delayUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(req.m_delayUs));
        this->m_response->m_value = req.m_value;
        this->m_response->m_text = req.m_text;
        switch (req.m_mode) {
            case EchoMode::Echo:
                return EOpRet::SUCCESS;
            case EchoMode::Fail:
                return EOpRet::FAULED;
            case EchoMode::NoResponse:
                return EOpRet::SUCCESS_NO_RESPONCE;
            case EchoMode::Close:
                return EOpRet::CLOSE_CONNECT;
            case EchoMode::Throw:
                throw std::runtime_error("echo handler failed");
            case EchoMode::BadResponse:
                // Replaces the response filled above, so the copied value and text are dropped;
                // the handler still reports SUCCESS and the error comes later, when To() is
                // called.
                this->m_response = std::make_shared<UnwritableResponse>();
                return EOpRet::SUCCESS;
        }
        // Reached by a mode outside the listed ones, which an int32_t field can carry: mode 9 ends
        // like Echo, with the value and text already copied.
        return EOpRet::SUCCESS;
    }

private:
    std::atomic<int>* m_disposed;
};

// The server's definition: makes a handler per received request.
template <class PEER = int>
class EchoServerOperation : public MMO::Common::BaseOperation {
public:
    EType OpType() const override { return kEchoCode; }
    std::shared_ptr<MMO::Common::IOperationHandler> CreateHandler() override {
        // PEER{} is value-initialized, so the default int peer is 0. The handler receives the
        // address of disposed, which ties it to this operation's lifetime.
        return std::make_shared<EchoServerHandler<PEER>>(PEER{}, &disposed);
    }
    std::atomic<int> disposed{0};
};

}  // namespace TestOps
