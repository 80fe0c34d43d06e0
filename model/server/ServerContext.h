#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "model/net/INetEventListener.h"
#include "model/net/OperationRequest.h"
#include "model/net/TransportServer.h"
#include "model/server/ClientPeer.h"
#include "model/server/INetworkContext.h"
#include "model/server/ServerConfig.h"
#include "model/server/WorkerPool.h"

namespace MMO::Network::Context {

// Work item of one request.
struct OperationThreadEnv {
    OperationRequest request;
    std::shared_ptr<ClientPeer> clientPeer;
    Delivery deliveryMethod = Delivery::ReliableOrdered;
    // The frame's size, counted in the client's requests in progress until
    // the item ends.
    std::size_t requestBytes = 0;
    std::shared_ptr<TransportPeer> nativePeer;
    std::shared_ptr<ServerConfig> config;
};

// Work item of one disconnection.
struct DisconnectThreadEnv {
    std::shared_ptr<ClientPeer> peer;
    DisconnectReason reason = DisconnectReason::ConnectionFailed;
    std::string info;  // name of the socket error
};

// A listening server: admits clients by count and key, hands new connections
// to the application, decodes request headers on the polling thread and runs
// each request and each disconnection on a worker.
class ServerContext : public INetworkContext {
public:
    ServerContext();
    ~ServerContext() override;

    // Starts listening on config->m_port. On failure logs the port and
    // receives nothing.
    void Init(std::shared_ptr<ServerConfig> config);

    void PollEvents() override;
    std::shared_ptr<IServerApplication> GetApplication() override;
    // Tells every client that the server leaves, then runs the queued work
    // items and ends the workers.
    void Stop() override;

    // The port actually bound (useful with port 0), 0 when not listening.
    int LocalPort() const;

    // The work items, run on a worker.
    static void RunOperation(const OperationThreadEnv& env);
    static void RunDisconnect(const DisconnectThreadEnv& env);

private:
    class Listener;
    friend class Listener;

    void OnConnectionRequest(ConnectionRequest& request);
    void OnPeerConnected(const std::shared_ptr<TransportPeer>& peer);
    void OnPeerDisconnected(const std::shared_ptr<TransportPeer>& peer, DisconnectReason reason,
                            SocketError error);
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>& peer, const ReceivedMessage& message);
    void OnNetworkError(const IPEndPoint& endPoint, SocketError error);
    LogLimiter& Limiter() { return *m_config->m_logLimiter; }
    // Connection requests from peer's address wait a while (a client thrown
    // out for misbehaving).
    void Bar(const TransportPeer& peer);
    // Queues env behind the client's earlier requests; false when the pool
    // has stopped (nothing kept).
    bool QueueFairly(OperationThreadEnv env);
    void RunNextOf(const ClientPeer* key);

    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<TransportServer> m_server;
    std::shared_ptr<ServerConfig> m_config;

    WorkerPool m_pool;
    bool m_listening = false;
    // Connected transport peers, so that Stop can break the peer <-> tag
    // cycles of clients that never got a disconnection event.
    std::mutex m_peersMutex;
    std::unordered_set<std::shared_ptr<TransportPeer>> m_peers;

    // Requests waiting per client, and its items in the pool's queue.
    static constexpr int kWorkItemsPerClient = 2;
    struct ClientQueue {
        std::deque<OperationThreadEnv> pending;
        int scheduled = 0;
    };
    std::mutex m_fairMutex;
    std::unordered_map<const ClientPeer*, ClientQueue> m_fair;
};

}  // namespace MMO::Network::Context
