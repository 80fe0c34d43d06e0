#pragma once
// A game server for tests, on the server end of the protocol: every request
// of the game-server operations is recorded with its arrival time and
// answered as the test scripted for its code (by default Ok with the
// catalogue's default response); events are pushed to every connected
// client. Requests are read as bytes only; the server trusts nothing in them.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "model/events/Data.h"
#include "model/operations/catalog/OperationCatalogue.h"
#include "model/server/ClientPeer.h"
#include "model/server/IServerApplication.h"
#include "model/server/NetCoreServer.h"
#include "model/server/ServerContext.h"
#include "tests/support/server/TestServer.h"

namespace RcTest {

// One request as it arrived.
struct GameRequest {
    uint64_t session;
    MMO::Common::Operations::EType code;
    int32_t id;
    std::vector<uint8_t> body;  // the request record's bytes
    std::chrono::steady_clock::time_point at;
};

// How the server answers one request: a return code and the response
// record's bytes (ignored unless Ok).
struct GameAnswer {
    MMO::Common::ReturnCode code = MMO::Common::ReturnCode::Ok;
    std::vector<uint8_t> body;
};

// Returns the answer, or none to leave the request unanswered.
using GameScript = std::function<std::optional<GameAnswer>(const GameRequest&)>;

class TestGameApp : public MMO::Network::IServerApplication,
                    public MMO::Network::Operations::IReceiveOperationHandler,
                    public std::enable_shared_from_this<TestGameApp> {
public:
    void Setup(const MMO::Network::NetConfig&) override {}
    void Service() override {}
    std::shared_ptr<MMO::Network::PeerBase> CreatePeer(
        const MMO::Network::InitRequest& initRequest) override {
        auto peer = std::make_shared<TestClientPeer>(initRequest);
        peer->SetCurrentOperationHandler(shared_from_this());
        std::lock_guard lock(m_mutex);
        m_peers.push_back(peer);
        return peer;
    }
    std::optional<std::vector<std::string>> GetConnectionKeys() override {
        return std::vector<std::string>{kServerKey};
    }

    std::optional<MMO::Network::OperationResponse> OnOperationRequest(
        MMO::Network::PeerBase& peer, const MMO::Network::OperationRequest& request,
        const MMO::Network::SendParameters*) override {
        GameRequest seen{static_cast<MMO::Network::ClientPeer&>(peer).SessionId(),
                         static_cast<MMO::Common::Operations::EType>(request.OperationCode),
                         request.UniqId,
                         {},
                         std::chrono::steady_clock::now()};
        if (request.Parameters && request.DataOffset >= 0 &&
            static_cast<size_t>(request.DataOffset) <= request.Parameters->size())
            seen.body.assign(request.Parameters->begin() + request.DataOffset, request.Parameters->end());
        GameScript script;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(seen);
            auto it = m_scripts.find(seen.code);
            if (it != m_scripts.end()) script = it->second;
        }
        std::optional<GameAnswer> answer;
        if (script) {
            answer = script(seen);
        } else {
            const auto& entry = MMO::Common::Operations::OperationEntryOf(request.OperationCode);
            if (!entry.HasOperation()) return std::nullopt;
            answer = GameAnswer{MMO::Common::ReturnCode::Ok, entry.newResponse()->To()};
        }
        if (!answer) return std::nullopt;
        MMO::Network::ByteBuffer bytes;
        if (answer->code == MMO::Common::ReturnCode::Ok)
            bytes = std::make_shared<const std::vector<uint8_t>>(std::move(answer->body));
        return MMO::Network::OperationResponse(request, answer->code, std::move(bytes), 0);
    }

    // Replaces the answer of one code (any thread).
    void Script(MMO::Common::Operations::EType code, GameScript script) {
        std::lock_guard lock(m_mutex);
        m_scripts[code] = std::move(script);
    }
    // Leaves every request of code unanswered.
    void Drop(MMO::Common::Operations::EType code) {
        Script(code, [](const GameRequest&) { return std::optional<GameAnswer>(); });
    }
    // Sends one event to every connected client; the number that took it.
    int Push(const MMO::Common::Events::Data& event) {
        int sent = 0;
        for (auto& peer : Peers())
            if (!peer->disconnected && peer->SendEvent(event)) ++sent;
        return sent;
    }

    std::vector<GameRequest> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    size_t CountOf(MMO::Common::Operations::EType code) {
        size_t n = 0;
        for (const auto& r : Requests()) n += r.code == code;
        return n;
    }
    std::vector<std::shared_ptr<TestClientPeer>> Peers() {
        std::lock_guard lock(m_mutex);
        return m_peers;
    }
    // Breaks the app <-> peer cycles.
    void Release() {
        std::lock_guard lock(m_mutex);
        for (auto& peer : m_peers) peer->SetCurrentOperationHandler(nullptr);
        m_peers.clear();
    }

private:
    std::mutex m_mutex;
    std::map<MMO::Common::Operations::EType, GameScript> m_scripts;
    std::vector<GameRequest> m_requests;
    std::vector<std::shared_ptr<TestClientPeer>> m_peers;
};

// The game server on 127.0.0.1 on a free port, polled by its own thread.
class TestGameServer : public PolledServer<TestGameApp> {
public:
    TestGameServer() : PolledServer(std::make_shared<TestGameApp>(), 16) {}
};

}  // namespace RcTest
