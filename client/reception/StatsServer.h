#pragma once
// The stats connection: no standing connection, a peer made when a request
// comes, requests held back until it is connected, and the peer dropped once
// no answer is awaited. A failed or lost connection answers every held and
// awaited request with FAULED and drops the peer, so the next request
// connects anew.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "client/ERcConnectState.h"
#include "client/NetSettings.h"
#include "client/Peer.h"
#include "client/reception/ClientOperation.h"
#include "model/events/IEventDataDb.h"
#include "model/operations/EType.h"

namespace MMO::Client::Vantor {

class ClientContext;

class StatsServer : public MMO::Network::IClietNetworkListener, public MMO::Common::Events::IEventDataDb {
public:
    // Becomes Instance() of the current client context. The caller owns it;
    // the context outlives it. Keeps its own copy of the settings.
    explicit StatsServer(NetSettings settings);
    // The same, reading the stats server's address and port from settings
    // (the reception client's, which the start screen fills from remote
    // settings) at each connection; settings outlive this object.
    explicit StatsServer(NetSettings* settings);
    ~StatsServer() override;
    StatsServer(const StatsServer&) = delete;
    StatsServer& operator=(const StatsServer&) = delete;

    // [Units: s] of the engine's real time an exchange waits for its answer
    // before it fails with a time-out.
    static constexpr double kExchangeTimeoutSeconds = 30.0;

    // The current context's newest; throws std::logic_error when none.
    static StatsServer& Instance();
    static StatsServer* TryInstance();

    // The one path of the stats operations. True when sent or held back
    // for the connection; false for a code the connected peer does not take
    // (logged) or when the transport cannot start (the callback then gets
    // FAULED).
    bool RequestOperation(MMO::Common::Operations::EType eType,
                          std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          Operations::Callback callback, bool bReliable);
    // Services the peer when there is one and fails its exchanges past their
    // deadline (dropping the peer when none is left); the 0.25 s pump calls
    // it.
    void OnUpdate();

    void SetDisconnected(MMO::Network::StatusCode) override {}
    void OnEvent(const MMO::Network::Packets::EventData&) override {}
    void OnOperationResponse(const MMO::Network::OperationResponse& response) override;
    void OnStatusChanged(MMO::Network::StatusCode statusCode) override;

    // DISCONNECT without a peer, WAITING_FOR_CONNECT while its peer connects,
    // CONNECT once it reported Connect.
    ERcConnectState ConnectState() const { return m_state; }
    // The stats server pushes no events.
    std::shared_ptr<MMO::Common::Events::IEventHandler> Instance(MMO::Common::Events::EDataType) override {
        return nullptr;
    }

    // Read at each connection: a change applies from the next one.
    NetSettings& Settings() { return *m_settings; }
    const NetSettings& Settings() const { return *m_settings; }
    Peer* PeerRef() const { return m_peer.get(); }
    // Requests held back until the connection is up.
    std::size_t DeferredCount() const { return m_asynchOperations.size(); }

    // Makes each new peer; tests replace it (shorter time-outs).
    using PeerFactory = std::function<std::unique_ptr<Peer>(MMO::Network::IClietNetworkListener*)>;
    void SetPeerFactory(PeerFactory factory) { m_peerFactory = std::move(factory); }

private:
    // One request held back: handed to the manager of the peer current when
    // it runs.
    struct DeferredRequest {
        int32_t key;
        MMO::Common::Operations::EType type;
        std::shared_ptr<MMO::Common::IOperationHandler> handler;
        bool reliable;
    };
    // A request not answered yet, held back or in flight.
    struct Pending {
        std::shared_ptr<MMO::Common::IOperationHandler> handler;
        Operations::Callback callback;
        int32_t exchangeId = 0;  // the manager's id once sent
    };

    bool MakePeer();
    // Hands one request to the current peer's manager; false when refused.
    // exchangeId gets the id the exchange took, 0 for a code not registered.
    bool Send(int32_t key, MMO::Common::Operations::EType type,
              std::shared_ptr<MMO::Common::IOperationHandler> handler, bool reliable, int32_t& exchangeId);
    // Stops listening to the current peer and lets it end after the pump's
    // service call, which may be running inside it.
    void RetirePeer();
    // Empties the held and awaited requests and gives their callbacks FAULED,
    // in the order they were asked for.
    void FailPending();
    // The one place the state changes; each change is logged as
    // "STATS_NET: connect state A -> B".
    void SetConnectState(ERcConnectState state);

    ClientContext& m_ctx;
    NetSettings m_ownSettings;
    NetSettings* m_settings;  // m_ownSettings or the caller's
    PeerFactory m_peerFactory;
    std::unique_ptr<Peer> m_peer;
    bool m_connected = false;  // m_peer reported Connect
    ERcConnectState m_state = ERcConnectState::DISCONNECT;
    std::vector<std::unique_ptr<Peer>> m_retired;
    std::vector<DeferredRequest> m_asynchOperations;
    std::map<int32_t, Pending> m_pending;  // by key: the order of the requests
    int32_t m_nextKey = 0;
};

}  // namespace MMO::Client::Vantor
