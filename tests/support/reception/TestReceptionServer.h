#pragma once
// A scriptable reception server on the server end of the protocol: per
// operation code a fixed record, a function, a failure code or silence;
// events pushed to every client; every request kept with its arrival time.
// Unscripted codes are answered OperationNotSupported. It admits the
// client's connection key (the build setting).
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "client/ConnectionKey.h"
#include "model/net/MessageFrames.h"
#include "model/operations/EType.h"
#include "model/operations/OperationData.h"
#include "model/server/ClientPeer.h"
#include "model/server/IServerApplication.h"
#include "model/server/NetCoreServer.h"
#include "model/server/ServerContext.h"
#include "tests/support/server/TestServer.h"

namespace RcTest {

// One request as the server received it.
struct ReceivedRequest {
    MMO::Common::Operations::EType code;
    int32_t uniqId;
    std::vector<uint8_t> body;
    std::chrono::steady_clock::time_point time;  // arrival

    template <class R>
    std::shared_ptr<R> As() const {
        return MMO::Common::OperationData::From<R>(body, 0);
    }
};

// What the server does with one code. A function gets the request's body and
// gives the response record's bytes (or nullopt: no answer). answerAs, when
// set, is the operation code the answer names instead of the request's.
// A peer function also gets the asking connection; its nullopt answers with
// the failure code.
struct ScriptedAnswer {
    enum class Kind { Bytes, Function, PeerFunction, Failure, Silence } kind = Kind::Silence;
    std::vector<uint8_t> bytes;
    std::function<std::optional<std::vector<uint8_t>>(std::span<const uint8_t>)> fn;
    std::function<std::optional<std::vector<uint8_t>>(TestClientPeer&, std::span<const uint8_t>)> peerFn;
    MMO::Common::ReturnCode failure = MMO::Common::ReturnCode::InvalidOperation;
    std::optional<uint8_t> answerAs;
};

class ReceptionApp : public MMO::Network::IServerApplication,
                     public MMO::Network::Operations::IReceiveOperationHandler,
                     public std::enable_shared_from_this<ReceptionApp> {
public:
    using EType = MMO::Common::Operations::EType;

    void Setup(const MMO::Network::NetConfig&) override {}
    void Service() override {}
    std::shared_ptr<MMO::Network::PeerBase> CreatePeer(const MMO::Network::InitRequest& init) override {
        auto peer = std::make_shared<TestClientPeer>(init);
        peer->SetCurrentOperationHandler(shared_from_this());
        std::lock_guard lock(mutex);
        peers.push_back(peer);
        return peer;
    }
    std::optional<std::vector<std::string>> GetConnectionKeys() override {
        return std::vector<std::string>{MMO::Client::Vantor::ConnectionKey()};
    }

    std::optional<MMO::Network::OperationResponse> OnOperationRequest(
        MMO::Network::PeerBase& peer, const MMO::Network::OperationRequest& request,
        const MMO::Network::SendParameters*) override {
        std::span<const uint8_t> data;
        if (request.Parameters) data = *request.Parameters;
        if (request.DataOffset > 0 && size_t(request.DataOffset) <= data.size())
            data = data.subspan(request.DataOffset);
        const auto code = static_cast<EType>(request.OperationCode);
        ScriptedAnswer answer;
        bool scripted = false;
        {
            std::lock_guard lock(mutex);
            received.push_back(
                {code, request.UniqId, {data.begin(), data.end()}, std::chrono::steady_clock::now()});
            if (auto it = answers.find(code); it != answers.end()) {
                answer = it->second;
                scripted = true;
            }
        }
        using RC = MMO::Common::ReturnCode;
        if (!scripted) return MMO::Network::OperationResponse(request, RC::OperationNotSupported, nullptr, 0);
        auto response = Respond(request, answer, data, dynamic_cast<TestClientPeer*>(&peer));
        // The server end always answers with the request's code: an answer
        // for another operation goes out as a frame of its own.
        if (answer.answerAs && response.ReturnCode != RC::OnNoResponce) {
            std::span<const uint8_t> body;
            if (response.ReturnCode == RC::Ok && response.Parameters) body = *response.Parameters;
            if (auto* client = dynamic_cast<TestClientPeer*>(&peer))
                client->SendRawFrame(MMO::Network::MessageFrames::WriteResponse(
                    response.ReturnCode, *answer.answerAs, request.UniqId, body));
            return MMO::Network::OperationResponse(request, RC::OnNoResponce, nullptr, 0);
        }
        return response;
    }

    MMO::Network::OperationResponse Respond(const MMO::Network::OperationRequest& request,
                                            const ScriptedAnswer& answer, std::span<const uint8_t> data,
                                            TestClientPeer* peer = nullptr) {
        using RC = MMO::Common::ReturnCode;
        switch (answer.kind) {
            case ScriptedAnswer::Kind::Bytes:
                return MMO::Network::OperationResponse(request, RC::Ok,
                                                       MMO::Network::MakeByteBuffer(answer.bytes), 0);
            case ScriptedAnswer::Kind::Function: {
                auto bytes = answer.fn(data);
                if (!bytes) return MMO::Network::OperationResponse(request, RC::OnNoResponce, nullptr, 0);
                return MMO::Network::OperationResponse(request, RC::Ok, MMO::Network::MakeByteBuffer(*bytes),
                                                       0);
            }
            case ScriptedAnswer::Kind::PeerFunction: {
                std::optional<std::vector<uint8_t>> bytes;
                if (peer) bytes = answer.peerFn(*peer, data);
                if (!bytes) return MMO::Network::OperationResponse(request, answer.failure, nullptr, 0);
                return MMO::Network::OperationResponse(request, RC::Ok, MMO::Network::MakeByteBuffer(*bytes),
                                                       0);
            }
            case ScriptedAnswer::Kind::Failure:
                return MMO::Network::OperationResponse(request, answer.failure, nullptr, 0);
            case ScriptedAnswer::Kind::Silence:
                break;
        }
        return MMO::Network::OperationResponse(request, RC::OnNoResponce, nullptr, 0);
    }

    // ---- scripting ----
    template <class R>
    void Answer(EType code, const R& record) {
        ScriptedAnswer a;
        a.kind = ScriptedAnswer::Kind::Bytes;
        a.bytes = record.To();
        Set(code, std::move(a));
    }
    // Answers Ok with these bytes as the body, whatever they hold; answerAs
    // names another operation in the answer.
    void AnswerBytes(EType code, std::vector<uint8_t> body, std::optional<EType> answerAs = std::nullopt) {
        ScriptedAnswer a;
        a.kind = ScriptedAnswer::Kind::Bytes;
        a.bytes = std::move(body);
        if (answerAs) a.answerAs = static_cast<uint8_t>(*answerAs);
        Set(code, std::move(a));
    }
    // fn(request) -> response record.
    template <class Req, class Resp>
    void AnswerWith(EType code, std::function<Resp(const Req&)> fn) {
        ScriptedAnswer a;
        a.kind = ScriptedAnswer::Kind::Function;
        a.fn = [fn](std::span<const uint8_t> body) -> std::optional<std::vector<uint8_t>> {
            auto req = MMO::Common::OperationData::From<Req>(body, 0);
            return fn(*req).To();
        };
        Set(code, std::move(a));
    }
    // fn(connection, request) -> response record, or nullopt: answered with
    // failure. A body that does not decode is answered with failure too.
    template <class Req, class Resp>
    void AnswerForPeer(EType code, std::function<std::optional<Resp>(TestClientPeer&, const Req&)> fn,
                       MMO::Common::ReturnCode failure = MMO::Common::ReturnCode::InvalidOperationParameter) {
        ScriptedAnswer a;
        a.kind = ScriptedAnswer::Kind::PeerFunction;
        a.failure = failure;
        a.peerFn = [fn](TestClientPeer& peer,
                        std::span<const uint8_t> body) -> std::optional<std::vector<uint8_t>> {
            std::shared_ptr<Req> req;
            try {
                req = MMO::Common::OperationData::From<Req>(body, 0);
            } catch (const std::exception&) {
                return std::nullopt;
            }
            auto resp = fn(peer, *req);
            if (!resp) return std::nullopt;
            return resp->To();
        };
        Set(code, std::move(a));
    }
    void Fail(EType code, MMO::Common::ReturnCode rc) {
        ScriptedAnswer a;
        a.kind = ScriptedAnswer::Kind::Failure;
        a.failure = rc;
        Set(code, std::move(a));
    }
    void Silence(EType code) { Set(code, ScriptedAnswer{}); }
    void Script(EType code, ScriptedAnswer a) { Set(code, std::move(a)); }

    // Pushes an event record to every connected client; the number reached.
    template <class E>
    int Push(const E& event) {
        int n = 0;
        for (auto& p : Peers())
            if (!p->disconnected && p->SendEvent(event)) ++n;
        return n;
    }

    std::vector<ReceivedRequest> Received() {
        std::lock_guard lock(mutex);
        return received;
    }
    std::vector<ReceivedRequest> Received(EType code) {
        std::vector<ReceivedRequest> out;
        for (auto& r : Received())
            if (r.code == code) out.push_back(r);
        return out;
    }
    std::vector<std::shared_ptr<TestClientPeer>> Peers() {
        std::lock_guard lock(mutex);
        return peers;
    }
    void Release() {
        std::lock_guard lock(mutex);
        for (auto& p : peers) p->SetCurrentOperationHandler(nullptr);
        peers.clear();
    }

private:
    void Set(EType code, ScriptedAnswer a) {
        std::lock_guard lock(mutex);
        answers[code] = std::move(a);
    }

    std::mutex mutex;
    std::map<EType, ScriptedAnswer> answers;
    std::vector<ReceivedRequest> received;
    std::vector<std::shared_ptr<TestClientPeer>> peers;
};

// The app on a started server context polled by its own thread.
class TestReceptionServer : public PolledServer<ReceptionApp> {
public:
    explicit TestReceptionServer(int port = 0) : PolledServer(std::make_shared<ReceptionApp>(), 64, port) {}
};

}  // namespace RcTest
