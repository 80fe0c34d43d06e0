#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <typeinfo>

#include "model/operations/IOperationHandler.h"
#include "model/operations/OperationData.h"

namespace MMO::Common {

template <class T>
concept OperationRecordType = std::derived_from<T, OperationData> && std::default_initializable<T>;

// Common handler of one exchange over its request and response records.
template <OperationRecordType T_REQUEST, OperationRecordType T_RESPONSE>
class BaseOperationHandler : public IOperationHandler {
public:
    // Both fresh records live in one block, one allocation for the two.
    BaseOperationHandler() {
        auto records = std::make_shared<Records>();
        T_REQUEST* request = &records->request;
        T_RESPONSE* response = &records->response;
        m_request = std::shared_ptr<T_REQUEST>(records, request);
        m_response = std::shared_ptr<T_RESPONSE>(std::move(records), response);
    }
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

    // True when record is exactly a T, and no one but this handler holds
    // it: reading the peer's record into it then changes nothing anyone
    // else sees.
    template <class T>
    bool CanReadInto(const std::shared_ptr<T>& record) const {
        if (!record || typeid(*record) != typeid(T)) return false;
        if constexpr (!std::is_move_assignable_v<T>) return false;
        const bool oneBlock = !m_request.owner_before(m_response) && !m_response.owner_before(m_request);
        return record.use_count() == (oneBlock ? 2 : 1);
    }

    std::shared_ptr<T_REQUEST> m_request;
    std::shared_ptr<T_RESPONSE> m_response;

private:
    struct Records {
        T_REQUEST request;
        T_RESPONSE response;
    };
    std::optional<ExchangeEnd> m_exchangeEnd;
    EndObserver m_endObserver;
};

}  // namespace MMO::Common
