#include "model/server/ServerContext.h"

#include "base/ScopeExit.h"
#include "model/net/ErrorText.h"
#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/operations/EType.h"
#include "model/server/IServerApplication.h"

namespace MMO::Network::Context {
namespace {

std::shared_ptr<ClientPeer> ClientPeerOf(const TransportPeer& peer) {
    return peer.TagValue<std::shared_ptr<ClientPeer>>();
}

}  // namespace

class ServerContext::Listener final : public INetEventListener {
public:
    explicit Listener(ServerContext& owner) : m_owner(owner) {}
    void OnConnectionRequest(ConnectionRequest& request) override { m_owner.OnConnectionRequest(request); }
    void OnPeerConnected(const std::shared_ptr<TransportPeer>& peer) override {
        m_owner.OnPeerConnected(peer);
    }
    void OnPeerDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                            SocketError error) override {
        m_owner.OnPeerDisconnected(peer, reason, error);
    }
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>& peer,
                          const ReceivedMessage& message) override {
        m_owner.OnNetworkReceive(peer, message);
    }
    void OnNetworkError(const IPEndPoint& endPoint, SocketError error) override {
        m_owner.OnNetworkError(endPoint, error);
    }

private:
    ServerContext& m_owner;
};

ServerContext::ServerContext()
    : m_listener(std::make_unique<Listener>(*this)), m_pool(WorkerPool::DefaultThreadCount()) {}

ServerContext::~ServerContext() {
    Stop();
}

void ServerContext::Init(std::shared_ptr<ServerConfig> config) {
    m_config = std::move(config);
    if (!m_config) m_config = std::make_shared<ServerConfig>();
    if (!m_config->m_logLimiter) m_config->m_logLimiter = std::make_shared<LogLimiter>();
    m_server = std::make_unique<TransportServer>(m_listener.get(), m_config->m_transportSettings);
    if (auto benchmark = m_config->m_benchmark) {
        m_server->SetBytesSentHook(
            [benchmark](uint64_t bytes) { benchmark->m_bytesSend.fetch_add(static_cast<int64_t>(bytes)); });
    }
    m_listening = m_server->Start(m_config->m_port, m_config->m_maxClients);
    if (!m_listening) {
        NetCore::Log()->InfoFormat("Server ip bind fauled: {0}", {std::to_string(m_config->m_port)});
    }
}

void ServerContext::PollEvents() {
    if (m_listening) {
        // The poll also drives the transport (reads the socket on this
        // thread), so a request comes to a worker without crossing the
        // transport's network thread.
        m_batching = true;
        Oradun::ScopeExit endBatch([this] {
            m_batching = false;
            QueueBatch();
        });
        m_server->PollEvents();
    }
    if (m_config && m_config->m_logLimiter) m_config->m_logLimiter->Flush();
}

std::shared_ptr<IServerApplication> ServerContext::GetApplication() {
    return m_config ? m_config->m_application : nullptr;
}

int ServerContext::LocalPort() const {
    return m_listening ? m_server->LocalPort() : 0;
}

void ServerContext::Stop() {
    if (m_server) m_server->Stop();
    m_listening = false;
    m_pool.Shutdown();
    std::unordered_set<std::shared_ptr<TransportPeer>> peers;
    {
        std::lock_guard lock(m_peersMutex);
        peers.swap(m_peers);
    }
    for (const auto& peer : peers) {
        // Nothing should wait once the pool has run its queue; whatever
        // does would keep its client alive through the queue.
        if (auto client = ClientPeerOf(*peer)) {
            std::lock_guard lock(client->Waiting().mutex);
            client->Waiting().pending.clear();
        }
        peer->SetTag({});
    }
}

void ServerContext::OnConnectionRequest(ConnectionRequest& request) {
    try {
        const int connected = m_server->ConnectedPeersCount();
        if (connected >= m_config->m_maxClients) {
            Limiter().Error(request.Peer()->EndPoint().Address, "max connections",
                            MMO::Common::Utils::ILogger::Compose(
                                "Connection reject! Max connection:{0}/{1}",
                                {std::to_string(connected), std::to_string(m_config->m_maxClients)}));
            request.RejectFull();
            return;
        }
        auto app = m_config->m_application;
        auto keys = app ? app->GetConnectionKeys() : std::nullopt;
        if (!keys) {
            request.Accept();
            return;
        }
        for (const auto& key : *keys) {
            if (key != request.Key()) continue;
            if (auto peer = request.Accept()) {
                peer->SetTag(key);
                return;
            }
        }
        // Never the key itself: it is a secret of the protocol.
        Limiter().Error(request.Peer()->EndPoint().Address, "invalid key",
                        "Connection reject! Invalid connection key");
        request.Reject();
    } catch (...) {
        request.Reject();
        MMO::Common::ErrorText::LogCurrent(Limiter(), request.Peer()->EndPoint().Address);
    }
}

void ServerContext::OnPeerConnected(const std::shared_ptr<TransportPeer>& peer) {
    {
        std::lock_guard lock(m_peersMutex);
        m_peers.insert(peer);
    }
    try {
        auto app = m_config->m_application;
        if (!app) return;
        auto made = app->CreatePeer(InitRequest(peer, m_config));
        // The ClientPeer's constructor left a plain pointer to itself in the
        // tag; the returned reference makes it the connection's owner.
        const std::any tag = peer->Tag();
        if (const auto* self = std::any_cast<ClientPeer*>(&tag)) {
            auto client = std::dynamic_pointer_cast<ClientPeer>(made);
            if (client && client.get() == *self) {
                peer->SetTag(std::move(client));
            } else {
                peer->SetTag({});
                NetCore::Log()->Error("CreatePeer did not return the connection's ClientPeer");
            }
        }
    } catch (...) {
        MMO::Common::ErrorText::LogCurrent();
    }
}

void ServerContext::OnPeerDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                                       SocketError error) {
    {
        std::lock_guard lock(m_peersMutex);
        m_peers.erase(peer);
    }
    try {
        auto client = ClientPeerOf(*peer);
        if (!client) return;
        DisconnectThreadEnv env{client, reason, ToString(error)};
        Schedule([env = std::move(env)] { RunDisconnect(env); }, nullptr);
    } catch (...) {
        MMO::Common::ErrorText::LogCurrent();
    }
}

void ServerContext::OnNetworkReceive(const std::shared_ptr<TransportPeer>& peer,
                                     const ReceivedMessage& message) {
    // Made only when a line is written: this runs for every message.
    auto source = [&peer] { return peer->EndPoint().Address; };
    try {
        const ByteBuffer& bytes = message.Bytes;
        const std::size_t size = bytes ? bytes->size() : 0;
        const std::size_t offset = message.Offset < 0 ? size + 1 : static_cast<std::size_t>(message.Offset);
        // A client that sends only what we cannot use is cut off after a
        // few, as one over its request bounds.
        auto unusable = [&](const char* kind, const std::string& line) {
            Limiter().Error(source(), kind, line);
            auto client = ClientPeerOf(*peer);
            if (client && client->CountUnusableFrame(*m_config)) Bar(*peer);
        };
        if (offset > size || size - offset < 1) {
            unusable("empty message", "Empty message dropped from " + peer->EndPoint().ToString());
            return;
        }
        const auto frame = std::span<const uint8_t>(*bytes).subspan(offset);
        if (frame[0] != MessageFrames::kOperationKind) {
            peer->Disconnect();
            Bar(*peer);
            return;
        }
        if (frame.size() < MessageFrames::kRequestHeaderSize) {
            unusable("short request",
                     "Request shorter than its header dropped from " + peer->EndPoint().ToString());
            return;
        }
        const auto header = MessageFrames::ReadRequestHeader(frame);
        auto client = ClientPeerOf(*peer);
        if (!client) {
            Limiter().Error(source(), "no client peer",
                            "Request without a client peer dropped OP:" +
                                ToString(static_cast<MMO::Common::Operations::EType>(header.OperationCode)));
            return;
        }
        // Over a bound: the client is being disconnected and this request
        // is dropped.
        const std::size_t requestBytes = frame.size();
        if (!client->BeginRequest(*m_config, requestBytes)) {
            Bar(*peer);
            return;
        }
        // Counted from here until the work item ends, or now if it never
        // gets queued.
        Oradun::ScopeExit endUnqueued([&client, requestBytes] { client->EndRequest(requestBytes); });
        // The transport never reuses a received buffer, so the work item
        // shares it instead of copying it.
        OperationThreadEnv env;
        env.request = OperationRequest(header.OperationCode, header.UniqId, bytes,
                                       static_cast<int32_t>(offset + MessageFrames::kRequestHeaderSize));
        env.clientPeer = client;
        env.deliveryMethod = message.DeliveryMethod;
        env.requestBytes = requestBytes;
        env.nativePeer = peer;
        env.config = m_config;
        endUnqueued.Release();
        QueueFairly(std::move(env));
    } catch (...) {
        MMO::Common::ErrorText::LogCurrent(Limiter(), source());
    }
}

// Each client has at most kWorkItemsPerClient items in the pool's queue;
// the rest of its requests wait in its own queue and go in one by one as
// its items end. A client with hundreds of requests out therefore delays
// another client's request by a few items, not by all of its own.
void ServerContext::QueueFairly(OperationThreadEnv env) {
    std::shared_ptr<ClientPeer> client = env.clientPeer;
    auto& waiting = client->Waiting();
    {
        std::lock_guard lock(waiting.mutex);
        waiting.pending.push_back(std::move(env));
        if (waiting.scheduled >= kWorkItemsPerClient) return;
        ++waiting.scheduled;
    }
    ClientPeer* owner = client.get();
    Schedule([this, client = std::move(client)] { RunNextOf(client); }, owner);
}

namespace {
// Items made in one poll that wait for the batch to go in; more go in at
// once, so a long poll does not hold the first requests back.
constexpr std::size_t kMaxBatch = 64;

void LogPoolStopped() {
    try {
        throw std::runtime_error("The worker pool has stopped");
    } catch (...) {
        MMO::Common::ErrorText::LogCurrent();
    }
}
}  // namespace

void ServerContext::Schedule(WorkItem item, ClientPeer* requestOf) {
    if (m_batching) {
        m_batch.push_back(std::move(item));
        m_batchOwners.push_back(requestOf);
        if (m_batch.size() >= kMaxBatch) QueueBatch();
        return;
    }
    if (m_pool.Queue(std::move(item))) return;
    if (requestOf) Unschedule(*requestOf);
    LogPoolStopped();
}

void ServerContext::QueueBatch() {
    if (m_batch.empty()) return;
    if (!m_pool.QueueBatch(m_batch)) {
        // Stopped. The items still hold their clients.
        for (ClientPeer* owner : m_batchOwners)
            if (owner) Unschedule(*owner);
        LogPoolStopped();
    }
    m_batch.clear();
    m_batchOwners.clear();
}

void ServerContext::Unschedule(ClientPeer& client) {
    auto& waiting = client.Waiting();
    // Ended outside the lock: a dropped request may hold the last reference
    // to the client.
    std::vector<OperationThreadEnv> dropped;
    {
        std::lock_guard lock(waiting.mutex);
        if (--waiting.scheduled > 0) return;
        while (!waiting.pending.empty()) dropped.push_back(waiting.pending.take_front());
    }
    for (const auto& env : dropped) client.EndRequest(env.requestBytes);
}

void ServerContext::RunNextOf(const std::shared_ptr<ClientPeer>& client) {
    auto& waiting = client->Waiting();
    OperationThreadEnv env;
    for (;;) {
        {
            std::lock_guard lock(waiting.mutex);
            if (waiting.pending.empty()) {
                --waiting.scheduled;
                return;
            }
            env = waiting.pending.take_front();
        }
        RunOperation(env);
        {
            std::lock_guard lock(waiting.mutex);
            if (waiting.pending.empty()) {
                --waiting.scheduled;
                return;
            }
        }
        // Behind everyone else again; if the pool has stopped, this worker
        // runs what is left of this client's queue.
        if (m_pool.Queue([this, client] { RunNextOf(client); })) return;
    }
}

void ServerContext::Bar(const TransportPeer& peer) {
    if (m_config->m_misbehaviourBarMs > 0)
        m_server->BarAddress(peer.EndPoint().Address, m_config->m_misbehaviourBarMs);
}

void ServerContext::OnNetworkError(const IPEndPoint& endPoint, SocketError error) {
    Limiter().Error(
        endPoint.Address, "net error",
        MMO::Common::Utils::ILogger::Compose("Net error: {0}:{1}", {endPoint.ToString(), ToString(error)}));
}

void ServerContext::RunOperation(const OperationThreadEnv& env) {
    Benchmark* benchmark = env.config ? env.config->m_benchmark.get() : nullptr;
    if (benchmark) {
        std::lock_guard lock(benchmark->m_lock);
        ++benchmark->m_operationsInProgress;
    }
    bool completed = false;
    Oradun::ScopeExit endRequest([&env] { env.clientPeer->EndRequest(env.requestBytes); });
    try {
        // The request belongs to the connection it came from; a ClientPeer
        // that is no longer bound to it must not answer it, and one whose
        // disconnection has been handled runs nothing more.
        // Only a request that a handler ran counts as completed.
        if (env.clientPeer->NativePeer() == env.nativePeer && !env.clientPeer->DisconnectHandled())
            completed = env.clientPeer->ReceiveOperation(env.request, env.deliveryMethod, *env.config);
    } catch (...) {
        if (env.config && env.config->m_logLimiter && env.nativePeer)
            MMO::Common::ErrorText::LogCurrent(*env.config->m_logLimiter, env.nativePeer->EndPoint().Address);
        else
            MMO::Common::ErrorText::LogCurrent();
    }
    if (benchmark) {
        // Restored also after an error, so the gauge never drifts upward.
        std::lock_guard lock(benchmark->m_lock);
        --benchmark->m_operationsInProgress;
        if (completed) ++benchmark->m_operationsCompleted;
    }
}

void ServerContext::RunDisconnect(const DisconnectThreadEnv& env) {
    env.peer->MarkDisconnectHandled();
    try {
        env.peer->OnDisconnect(env.reason, env.info);
    } catch (...) {
        MMO::Common::ErrorText::LogCurrent();
    }
}

}  // namespace MMO::Network::Context
