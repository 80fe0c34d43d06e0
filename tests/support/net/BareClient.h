#pragma once
// A client connection over 127.0.0.1 with nothing above the transport:
// requests are written with the catalogue's records or as raw bytes,
// answers and events are kept as they arrive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "client/ConnectionKey.h"
#include "model/events/EventDataReader.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/ServerPeer.h"
#include "model/operations/EType.h"
#include "model/operations/OperationData.h"

namespace RcTest {

class BareClient : public MMO::Network::IClietNetworkListener {
public:
    struct Answer {
        MMO::Common::ReturnCode code;
        std::vector<uint8_t> body;
    };

    // 0 keeps the transport's own disconnect time-out.
    explicit BareClient(uint32_t disconnectTimeoutMs = 0) : m_peer(this) {
        if (disconnectTimeoutMs == 0) return;
        MMO::Network::TransportSettings t;
        t.DisconnectTimeoutMs = disconnectTimeoutMs;
        m_peer.SetTransportSettings(t);
    }
    ~BareClient() override { m_peer.Stop(); }
    // Tells the server that we leave.
    void Leave() { m_peer.Stop(); }

    bool Connect(int port) {
        if (!m_peer.Connect("127.0.0.1", port, MMO::Client::Vantor::ConnectionKey())) return false;
        return Until([&] { return m_connected; });
    }
    // Sends one request; its exchange id.
    template <class Req>
    int32_t Send(MMO::Common::Operations::EType code, const Req& req, bool reliable = true) {
        const int32_t id = ++m_nextId;
        m_peer.RequestOperation(MMO::Network::OperationRequest(static_cast<uint8_t>(code), id,
                                                               MMO::Network::MakeByteBuffer(req.To()), 0),
                                reliable);
        return id;
    }
    // Sends code with body as it is, whatever it holds; its exchange id.
    int32_t SendRaw(uint8_t code, std::vector<uint8_t> body) {
        const int32_t id = ++m_nextId;
        m_peer.RequestOperation(
            MMO::Network::OperationRequest(code, id, MMO::Network::MakeByteBuffer(std::move(body)), 0), true);
        return id;
    }
    // Services the connection until done() or 5 s of real time.
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            m_peer.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    std::optional<Answer> WaitAnswer(int32_t id) {
        if (!Until([&] { return m_answers.count(id) > 0; })) return std::nullopt;
        return m_answers[id];
    }
    // The body of an Ok answer; none for another code or no answer in time.
    std::optional<std::vector<uint8_t>> WaitOkBody(int32_t id) {
        auto a = WaitAnswer(id);
        if (!a || a->code != MMO::Common::ReturnCode::Ok) return std::nullopt;
        return std::move(a->body);
    }
    template <class Resp>
    std::shared_ptr<Resp> WaitOk(int32_t id) {
        auto body = WaitOkBody(id);
        if (!body) return nullptr;
        return MMO::Common::OperationData::From<Resp>(*body, 0);
    }
    // The events of record type E received so far, decoded.
    template <class E>
    std::vector<std::shared_ptr<E>> Events() {
        std::vector<std::shared_ptr<E>> out;
        for (const auto& [code, body] : m_events)
            if (code == static_cast<uint8_t>(E::kType))
                out.push_back(
                    std::dynamic_pointer_cast<E>(MMO::Common::Events::EventDataReader::From(body, code, 0)));
        return out;
    }
    // Waits until at least n events of type E have arrived.
    template <class E>
    std::vector<std::shared_ptr<E>> WaitEvents(std::size_t n = 1) {
        Until([&] { return Count(static_cast<uint8_t>(E::kType)) >= n; });
        return Events<E>();
    }
    std::size_t Count(uint8_t code) const {
        std::size_t n = 0;
        for (const auto& e : m_events) n += e.first == code;
        return n;
    }
    void Clear() { m_events.clear(); }

    void SetDisconnected(MMO::Network::StatusCode) override { m_connected = false; }
    void OnStatusChanged(MMO::Network::StatusCode s) override {
        m_connected = s == MMO::Network::StatusCode::Connect;
    }
    void OnOperationResponse(const MMO::Network::OperationResponse& r) override {
        Answer a{r.ReturnCode, {}};
        if (r.Parameters) a.body.assign(r.Parameters->begin() + r.DataOffset, r.Parameters->end());
        m_answers[r.UniqId] = std::move(a);
    }
    void OnEvent(const MMO::Network::Packets::EventData& e) override {
        m_events.emplace_back(
            e.Code(), std::vector<uint8_t>(e.Parameters()->begin() + e.DataOffset(), e.Parameters()->end()));
    }

private:
    MMO::Network::ServerPeer m_peer;
    bool m_connected = false;
    int32_t m_nextId = 0;
    std::map<int32_t, Answer> m_answers;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> m_events;
};

}  // namespace RcTest
