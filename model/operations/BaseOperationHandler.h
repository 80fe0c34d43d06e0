#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "model/operations/IOperationHandler.h"
#include "model/operations/OperationData.h"

namespace MMO::Common {

template <class T>
concept OperationRecordType = std::derived_from<T, OperationData> && std::default_initializable<T>;

// Common handler of one exchange over its request and response records.
template <OperationRecordType T_REQUEST, OperationRecordType T_RESPONSE>
class BaseOperationHandler : public IOperationHandler {
public:
    BaseOperationHandler()
        : m_request(std::make_shared<T_REQUEST>()), m_response(std::make_shared<T_RESPONSE>()) {}
    BaseOperationHandler(const BaseOperationHandler&) = delete;
    BaseOperationHandler& operator=(const BaseOperationHandler&) = delete;

    EOpRet Start(std::span<const uint8_t> arData, int32_t dataOffset) final {
        ReadPeerData(arData, dataOffset);
        return OnStart();
    }
    std::shared_ptr<OperationData> GetRequest() const override { return m_request; }
    std::shared_ptr<OperationData> GetResponse() const override { return m_response; }
    void OnFauled(ReturnCode code) override { (void)code; }
    void Dispose() override {}
    void OnExchangeEnd(const ExchangeEnd& end) final {
        if (m_exchangeEnd) return;  // told once
        m_exchangeEnd = end;
        auto observer = std::move(m_endObserver);
        m_endObserver = nullptr;
        if (observer) observer(*m_exchangeEnd);
    }
    const std::optional<ExchangeEnd>& ExchangeResult() const final { return m_exchangeEnd; }

    // Runs once with the exchange's end, also for a lost connection, where
    // no callback runs; at once when the exchange has ended already.
    using EndObserver = std::function<void(const ExchangeEnd&)>;
    void SetEndObserver(EndObserver observer) {
        if (m_exchangeEnd) {
            if (observer) observer(*m_exchangeEnd);
            return;
        }
        m_endObserver = std::move(observer);
    }

    EOpRet Update() { return OnUpdate(); }
    void End() { OnEnd(); }

    const std::shared_ptr<T_REQUEST>& Request() const { return m_request; }
    const std::shared_ptr<T_RESPONSE>& Response() const { return m_response; }

protected:
    virtual EOpRet OnStart() { return EOpRet::SUCCESS; }
    virtual EOpRet OnUpdate() { return EOpRet::SUCCESS; }
    virtual void OnEnd() {}
    // Reads the record that the other side sent.
    virtual void ReadPeerData(std::span<const uint8_t> arData, int32_t dataOffset) = 0;

    std::shared_ptr<T_REQUEST> m_request;
    std::shared_ptr<T_RESPONSE> m_response;

private:
    std::optional<ExchangeEnd> m_exchangeEnd;
    EndObserver m_endObserver;
};

}  // namespace MMO::Common
