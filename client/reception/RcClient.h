#pragma once
// The reception client of one running client: its connection settings, the
// current account cache with its peer, and the connection-state event the
// start screen listens to.
#include <memory>

#include "client/ERcConnectState.h"
#include "client/IRcListener.h"
#include "client/NetSettings.h"
#include "client/Peer.h"
#include "engine/core/Event.h"

namespace MMO::Client::Vantor {

class ClientContext;
class Rc;

class RcClient : public IRcListener {
public:
    // [Units: s] the period at which the owner pumps the connection.
    static constexpr float kPumpPeriod = 0.25f;

    // The current context's client, made and Init()ed on first use. It
    // schedules no pump of its own: its owner (the app's entry object, a
    // tool, a test) calls OnUpdate every kPumpPeriod.
    static RcClient& Instance();
    ~RcClient() override;

    // The settings of this client (the reception and stats servers).
    NetSettings& Settings() { return m_settings; }

    // A fresh cache and peer; the old ones are dropped with their exchanges.
    void Init();
    // Starts connecting; true when the transport accepted it.
    bool Connect();
    void Disconnect();
    // Services the connection; the owner's pump calls it every kPumpPeriod.
    void OnUpdate();
    // Stops the transport without a status change.
    void OnApplicationQuit();

    ERcConnectState ConnectState() const;
    Vantor::Rc& Rc() const { return *m_rc; }
    Peer* PeerRef() const { return m_peer.get(); }

    void OnConnect() override;
    void OnLogining(int32_t iAccountId, const std::string& strToken) override;
    void OnDisconnect(MMO::Network::StatusCode returnCode) override;

    Oradun::Engine::Event<ERcConnectState> OnChangeConnectState{"RcClient.OnChangeConnectState"};

    // Makes the peer of each Init; tests and the local peer replace it.
    using PeerFactory = std::function<std::unique_ptr<Peer>(MMO::Network::IClietNetworkListener*)>;
    void SetPeerFactory(PeerFactory factory) { m_peerFactory = std::move(factory); }

private:
    explicit RcClient(ClientContext& ctx);

    ClientContext& m_ctx;
    NetSettings m_settings;
    PeerFactory m_peerFactory;
    // The peer is declared after the cache so that it (with the handlers in
    // its manager) ends first.
    std::unique_ptr<Vantor::Rc> m_rc;
    std::unique_ptr<Peer> m_peer;
};

}  // namespace MMO::Client::Vantor
