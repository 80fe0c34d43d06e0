/*
 * Keeps one reception client per client context and drives its account cache and peer. Init builds
 * the two as a pair, Connect hands the peer to the cache, and OnUpdate pumps the connection
 * through the cache. State changes reach listeners through OnChangeConnectState. Connect and
 * ConnectState use the cache unchecked, so Init has to come first, as Instance sees to.
 */
#include "client/reception/RcClient.h"

#include "client/ClientContext.h"
#include "client/reception/Rc.h"
#include "engine/scene/Scene.h"

namespace MMO::Client::Vantor {

RcClient& RcClient::Instance() {
    auto& ctx = ClientContext::Current();
    auto& slot = ctx.RcClientSlot();
    if (!slot) {
        // The slot is filled before Init runs, so a nested Instance() call finds this object
        // instead of making a second one.
        slot = ContextOwned<RcClient>(new RcClient(ctx), [](RcClient* p) { delete p; });
        slot->Init();
    }
    return *slot;
}

RcClient::RcClient(ClientContext& ctx) : m_ctx(ctx) {}

RcClient::~RcClient() {
    if (m_peer) m_peer->Stop();
    // The peer was given a raw pointer to the cache, so it goes first.
    m_peer.reset();
    m_rc.reset();
}

void RcClient::Init() {
    ClientContext::Scope scope(m_ctx);
    auto rc = std::make_unique<Vantor::Rc>(this, &m_settings);
    if (m_peer) m_peer->Stop();
    auto peer = m_peerFactory ? m_peerFactory(rc.get()) : std::make_unique<Peer>(rc.get(), true);
    m_peer = std::move(peer);  // the old peer ends here, with its exchanges
    m_rc = std::move(rc);
}

bool RcClient::Connect() {
    ClientContext::Scope scope(m_ctx);
    m_ctx.Engine().Log().Log("Start connecting to <" + m_settings.ServerAddress + ">");
    const bool ok = m_rc->Init(m_peer.get());
    // Raised even when Init returned false, so listeners also learn the state after a failed
    // start.
    OnChangeConnectState.Invoke(m_rc->ConnectState);
    return ok;
}

void RcClient::Disconnect() {
    if (m_peer) m_peer->Disconnect();
}

void RcClient::OnUpdate() {
    if (m_rc) m_rc->Update();
}

void RcClient::OnApplicationQuit() {
    if (m_peer) m_peer->Stop();
}

ERcConnectState RcClient::ConnectState() const {
    return m_rc->ConnectState;
}

void RcClient::OnConnect() {
    m_ctx.Engine().Log().Log("Connected to reseption.");
    OnChangeConnectState.Invoke(ERcConnectState::CONNECT);
}

void RcClient::OnLogining(int32_t, const std::string&) {}

void RcClient::OnDisconnect(MMO::Network::StatusCode returnCode) {
    m_ctx.Engine().Log().Log(std::string("Disconnect from reseption. Code:") +
                             MMO::Network::ToString(returnCode));
    OnChangeConnectState.Invoke(ERcConnectState::DISCONNECT);
    m_ctx.Engine().Module<Oradun::Engine::Scene>().LoadScene("Start");
}

}  // namespace MMO::Client::Vantor
