#pragma once
// The protocol's test server, built on the server end of the protocol: a
// server application answering every request through its
// ServerOperationsManager, and a started ServerContext polled by its own host
// thread. Tests and benchmarks register the operations they need.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/operations/ServerOperationsManager.h"
#include "model/server/ClientPeer.h"
#include "model/server/IServerApplication.h"
#include "model/server/NetCoreServer.h"
#include "model/server/ServerContext.h"

namespace RcTest {

// The connection key the test server admits unless told otherwise.
inline constexpr const char* kServerKey = "RC";

// The server's object for one client; notes its disconnection.
class TestClientPeer : public MMO::Network::ClientPeer {
public:
    using ClientPeer::ClientPeer;
    void OnDisconnect(MMO::Network::DisconnectReason reasonCode, const std::string& reasonDetail) override {
        ClientPeer::OnDisconnect(reasonCode, reasonDetail);
        disconnected = true;
    }
    // Sends frame as it is, past the protocol's writers: for answers that no
    // honest server sends.
    bool SendRawFrame(std::vector<uint8_t> frame) {
        auto peer = TransportPeerRef();
        return peer && peer->Send(MMO::Network::Delivery::ReliableOrdered, std::move(frame));
    }
    std::atomic<bool> disconnected{false};
};

// One request as the application saw it.
struct SeenRequest {
    uint64_t session;
    int32_t uniqId;
};

// The server application: one TestClientPeer per connection, each request
// handed to `manager`. The switches make it misbehave for a test.
class TestApp : public MMO::Network::IServerApplication,
                public MMO::Network::Operations::IReceiveOperationHandler,
                public std::enable_shared_from_this<TestApp> {
public:
    void Setup(const MMO::Network::NetConfig&) override {}
    void Service() override {}
    std::shared_ptr<MMO::Network::PeerBase> CreatePeer(
        const MMO::Network::InitRequest& initRequest) override {
        auto key = initRequest.ConnectionKey();
        auto peer = std::make_shared<TestClientPeer>(initRequest);
        if (giveHandler) peer->SetCurrentOperationHandler(shared_from_this());
        std::lock_guard lock(mutex);
        keysSeen.push_back(key);
        peers.push_back(peer);
        return peer;
    }
    std::optional<std::vector<std::string>> GetConnectionKeys() override { return keys; }

    std::optional<MMO::Network::OperationResponse> OnOperationRequest(
        MMO::Network::PeerBase& peer, const MMO::Network::OperationRequest& request,
        const MMO::Network::SendParameters*) override {
        if (recordSeen) {
            std::lock_guard lock(mutex);
            seen.push_back({static_cast<MMO::Network::ClientPeer&>(peer).SessionId(), request.UniqId});
        }
        if (throwInHandler) throw std::runtime_error("receive handler failed");
        if (noResponse) return std::nullopt;
        auto code = MMO::Common::ReturnCode::Ok;
        std::span<const uint8_t> data;
        if (request.Parameters) data = *request.Parameters;
        auto bytes =
            manager.OnOperationRequested(static_cast<MMO::Common::Operations::EType>(request.OperationCode),
                                         data, request.DataOffset, code);
        return MMO::Network::OperationResponse(request, code, std::move(bytes), 0);
    }

    std::vector<std::shared_ptr<TestClientPeer>> Peers() {
        std::lock_guard lock(mutex);
        return peers;
    }
    std::vector<SeenRequest> Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Breaks the app <-> peer cycles: the peers keep the app as their handler.
    void Release() {
        std::lock_guard lock(mutex);
        for (auto& peer : peers) peer->SetCurrentOperationHandler(nullptr);
        peers.clear();
    }

    MMO::Network::Operations::ServerOperationsManager manager;
    std::optional<std::vector<std::string>> keys = std::vector<std::string>{kServerKey};
    std::atomic<bool> giveHandler{true};
    // Off for benchmarks: the list grows by every request, under the lock
    // every worker takes.
    std::atomic<bool> recordSeen{true};
    std::atomic<bool> throwInHandler{false};
    std::atomic<bool> noResponse{false};

    std::mutex mutex;
    std::vector<std::optional<std::string>> keysSeen;
    std::vector<std::shared_ptr<TestClientPeer>> peers;
    std::vector<SeenRequest> seen;
};

// A context for App started through NetCoreServer::StartServer on a free port (or
// `port`) and polled by its own host thread, which pauses `pollPause` between
// polls (zero: only yields, as a benchmark wants). `configure`, if given,
// changes the configuration before the start (per-client bounds).
template <class App>
class PolledServer {
public:
    explicit PolledServer(std::shared_ptr<App> app, int maxClients = 64, int port = 0,
                          std::chrono::microseconds pollPause = std::chrono::milliseconds(1),
                          const std::function<void(MMO::Network::ServerConfig&)>& configure = nullptr)
        : app(std::move(app)) {
        config = std::make_shared<MMO::Network::ServerConfig>();
        config->m_port = port;
        config->m_maxClients = maxClients;
        config->m_application = this->app;
        if (configure) configure(*config);
        context = std::dynamic_pointer_cast<MMO::Network::Context::ServerContext>(
            MMO::Network::NetCoreServer::StartServer(config));
        host = std::thread([this, pollPause] {
            while (!stop.load(std::memory_order_relaxed)) {
                context->PollEvents();
                if (pollPause.count() > 0)
                    std::this_thread::sleep_for(pollPause);
                else
                    std::this_thread::yield();
            }
        });
    }
    ~PolledServer() {
        stop = true;
        host.join();
        context->Stop();
        app->Release();
    }
    PolledServer(const PolledServer&) = delete;
    PolledServer& operator=(const PolledServer&) = delete;

    int Port() const { return context->LocalPort(); }

    std::shared_ptr<App> app;
    std::shared_ptr<MMO::Network::ServerConfig> config;
    std::shared_ptr<MMO::Network::Context::ServerContext> context;
    std::atomic<bool> stop{false};
    std::thread host;
};

class TestServer : public PolledServer<TestApp> {
public:
    using PolledServer::PolledServer;
};

}  // namespace RcTest
