#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/net/INetEventListener.h"
#include "model/net/OperationRequest.h"
#include "model/net/TransportServer.h"
#include "model/server/ClientPeer.h"
#include "model/server/INetworkContext.h"
#include "model/server/OperationThreadEnv.h"
#include "model/server/ServerConfig.h"
#include "model/server/WorkerPool.h"

namespace MMO::Network::Context {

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
    // Queues env behind the client's earlier requests. From here on the
    // request's counts are the queue's: if the pool has stopped they are
    // restored and the request dropped, with an error line.
    void QueueFairly(OperationThreadEnv env);
    // Hands a work item to the pool; inside PollEvents it joins the batch
    // that goes in when the poll ends. requestOf: the client whose queue the
    // item runs (null for a disconnection).
    void Schedule(WorkItem item, ClientPeer* requestOf);
    void QueueBatch();
    // The pool refused an item of client's queue: one item less, and with
    // none left nobody runs its waiting requests any more.
    void Unschedule(ClientPeer& client);
    void RunNextOf(const std::shared_ptr<ClientPeer>& client);

    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<TransportServer> m_server;
    std::shared_ptr<ServerConfig> m_config;

    WorkerPool m_pool;
    bool m_listening = false;
    // Connected transport peers, so that Stop can break the peer <-> tag
    // cycles of clients that never got a disconnection event.
    std::mutex m_peersMutex;
    std::unordered_set<std::shared_ptr<TransportPeer>> m_peers;

    // Each client has at most this many items in the pool's queue; the
    // rest of its requests wait in its own queue (ClientPeer::Waiting).
    static constexpr int kWorkItemsPerClient = 2;
    // Work items made inside PollEvents, handed to the pool at its end, with
    // one lock and one wake-up round; on the polling thread only.
    bool m_batching = false;
    std::vector<WorkItem> m_batch;
    std::vector<ClientPeer*> m_batchOwners;  // requestOf of each item
};

}  // namespace MMO::Network::Context
