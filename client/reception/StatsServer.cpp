/*
 * Carries stats requests over a connection that lives only while answers are awaited. A request
 * opens a peer if there is none, waits in a queue until Connect, and is then sent. Its callback
 * sits in m_pending under a key and is taken out before it is called, so it cannot run twice.
 * Peers are set aside rather than destroyed on the spot, because the decision can fall inside
 * their own service call; OnUpdate must keep running to service the current peer, expire exchanges
 * and free the retired ones.
 */
#include "client/reception/StatsServer.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/ScopeExit.h"
#include "client/ClientContext.h"
#include "client/ConnectionKey.h"
#include "client/PeerLog.h"
#include "client/reception/TopOperations.h"
#include "model/operations/catalog/StatsOperations.h"

namespace MMO::Client::Vantor {

namespace Ops = MMO::Common::Operations;
using MMO::Common::EOpRet;
using MMO::Network::StatusCode;

// The limiter's source of this connection's lines.
constexpr std::string_view kLogSource = "stats";

StatsServer::StatsServer(NetSettings settings)
    : m_ctx(ClientContext::Current()), m_ownSettings(std::move(settings)), m_settings(&m_ownSettings) {
    m_ctx.NewestStatsSlot() = this;
}

// A null pointer falls back to this object's own default settings.
StatsServer::StatsServer(NetSettings* settings)
    : m_ctx(ClientContext::Current()), m_settings(settings ? settings : &m_ownSettings) {
    m_ctx.NewestStatsSlot() = this;
}

StatsServer::~StatsServer() {
    // Only the newest object clears the slot; an older one ending later leaves its successor in
    // place.
    if (m_ctx.NewestStatsSlot() == this) m_ctx.NewestStatsSlot() = nullptr;
    if (m_peer) m_peer->SetClietNetworkListener(nullptr);
}

StatsServer* StatsServer::TryInstance() {
    auto* ctx = ClientContext::TryCurrent();
    return ctx ? ctx->NewestStatsSlot() : nullptr;
}

StatsServer& StatsServer::Instance() {
    StatsServer* s = ClientContext::Current().NewestStatsSlot();
    if (!s) throw std::logic_error("No stats connection exists in this client.");
    return *s;
}

// m_peer is set only after the transport has started, so a failed attempt leaves no peer behind
// and the next request tries again.
bool StatsServer::MakePeer() {
    auto peer = m_peerFactory ? m_peerFactory(this) : std::make_unique<Peer>(this, false);
    // Read now, not at construction: remote settings may have moved the
    // server since.
    const std::string address = m_settings->StatsServerAddress;
    const int32_t port = m_settings->StatsServerPort;
    if (!peer->Connect(address, port, ConnectionKey())) {
        m_ctx.Engine().Log().LogError("Stats server: cannot start a connection to " + address + ":" +
                                      std::to_string(port));
        return false;
    }
    peer->SetExchangeDeadline(m_ctx.Engine().Clock(), kExchangeTimeoutSeconds);
    peer->OpManager().SetLogSource(std::string(kLogSource));
    peer->OpManager().Register(std::make_shared<Operations::Cl2St_GetTop>());
    peer->OpManager().Register(std::make_shared<Operations::Cl2St_GetProfile>());
    m_peer = std::move(peer);
    SetConnectState(ERcConnectState::WAITING_FOR_CONNECT);
    return true;
}

bool StatsServer::RequestOperation(Ops::EType eType, std::shared_ptr<MMO::Common::IOperationHandler> handler,
                                   Operations::Callback callback, bool bReliable) {
    // A peer that is still connecting is reused, so requests made meanwhile share one connection.
    if (!m_peer && !MakePeer()) {
        // No status change will ever come for a transport that did not start.
        if (callback) callback(handler, EOpRet::FAULED);
        return false;
    }
    const int32_t key = ++m_nextKey;
    // Entered before sending, because the completion finds its callback through this entry. Keys
    // count up from 1, which makes the map's order the order of asking.
    m_pending.emplace(key, Pending{handler, std::move(callback)});
    if (!m_connected) {
        m_asynchOperations.push_back({key, eType, std::move(handler), bReliable});
        return true;
    }
    int32_t exchangeId = 0;
    if (Send(key, eType, std::move(handler), bReliable, exchangeId)) return true;
    // One that took an id was refused later and has told its callback.
    if (exchangeId == 0)
        m_ctx.Engine().Log().Log(std::string("Invalid operation request! ") + Ops::ToString(eType));
    return false;
}

bool StatsServer::Send(int32_t key, Ops::EType type, std::shared_ptr<MMO::Common::IOperationHandler> handler,
                       bool reliable, int32_t& exchangeId) {
    bool sent = false;
    // A refused request is never answered; one that failed to leave has had
    // its FAULED already.
    Oradun::ScopeExit forget([&] {
        if (!sent) m_pending.erase(key);
    });
    // Holds the key rather than the callback: if the entry is already gone, a late completion does
    // nothing. The entry is erased before the call because the callback may make new requests,
    // which change m_pending.
    auto finish = [this, key](const std::shared_ptr<MMO::Common::IOperationHandler>& h, EOpRet ret) {
        auto it = m_pending.find(key);
        if (it == m_pending.end()) return;
        auto cb = std::move(it->second.callback);
        m_pending.erase(it);
        if (cb) cb(h, ret);
    };
    exchangeId = 0;
    sent = m_peer->OpManager().RequestOperation(type, std::move(handler), std::move(finish), reliable,
                                                &exchangeId);
    // Looked up again, since the request may have been completed during the call above.
    if (sent)
        if (auto it = m_pending.find(key); it != m_pending.end()) it->second.exchangeId = exchangeId;
    return sent;
}

void StatsServer::OnUpdate() {
    if (m_peer) m_peer->Service();
    // Checked again because servicing can report a disconnect, which retires the peer.
    if (m_peer) {
        int expired = 0;
        try {
            expired = m_peer->OpManager().ExpireExchanges();
        } catch (const std::exception& e) {
            // A silent server makes these as often as it likes.
            PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "StatsServer.OnUpdate");
            // The count is lost with the exception; 1 lets the check below still close an idle
            // connection.
            expired = 1;
        }
        // Nothing is awaited any more: the connection closes as after an answer.
        if (expired > 0 && m_peer && m_connected && m_peer->OpManager().WaitOperationsCount() == 0)
            RetirePeer();
    }
    PeerLog::Of(m_ctx.Engine()).Flush();
    m_retired.clear();  // outside their own service call: each stops its transport here
}

void StatsServer::OnOperationResponse(const MMO::Network::OperationResponse& response) {
    if (!m_peer) return;
    // A dispatch point: a failing completion step or callback drops this
    // frame only.
    try {
        m_peer->OpManager().OnOperationResponsed(response);
    } catch (const std::exception& e) {
        PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "StatsServer.OnOperationResponse");
    }
    // An exchange whose completion step failed is over without its callback.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->second.exchangeId == response.UniqId && response.UniqId > 0) {
            m_pending.erase(it);
            break;
        }
    // Counted after the callbacks have run: a follow-up request sent from one keeps the connection
    // open.
    if (m_peer && m_peer->OpManager().WaitOperationsCount() == 0) RetirePeer();
}

void StatsServer::OnStatusChanged(StatusCode statusCode) {
    switch (statusCode) {
        case StatusCode::Connect: {
            if (!m_peer) break;
            SetConnectState(ERcConnectState::CONNECT);
            // The state is already CONNECT, so requests made during this loop are sent directly.
            // Taking the queue out first keeps the loop clear of changes to the member.
            auto deferred = std::move(m_asynchOperations);
            m_asynchOperations.clear();
            for (auto& d : deferred) {
                try {
                    int32_t exchangeId = 0;
                    Send(d.key, d.type, std::move(d.handler), d.reliable, exchangeId);
                } catch (const std::exception& e) {
                    PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "StatsServer.OnStatusChanged");
                }
            }
            // Every held request refused: nothing will close the connection otherwise.
            if (m_peer && m_peer->OpManager().WaitOperationsCount() == 0) RetirePeer();
            break;
        }
        case StatusCode::Disconnect:
        case StatusCode::TimeoutDisconnect:
            PeerLog::Of(m_ctx.Engine())
                .Warn(kLogSource, "disconnected",
                      "Stats server disconnected: " + std::to_string(m_pending.size()) + " requests fail.");
            // Retired before the callbacks run, so one that asks again opens a new connection
            // instead of joining the lost one.
            RetirePeer();
            FailPending();
            break;
    }
}

// Detaching the listener keeps later reports of the old peer from touching the state of its
// successor.
void StatsServer::RetirePeer() {
    if (!m_peer) return;
    m_peer->SetClietNetworkListener(nullptr);
    m_retired.push_back(std::move(m_peer));
    SetConnectState(ERcConnectState::DISCONNECT);
}

void StatsServer::SetConnectState(ERcConnectState state) {
    m_connected = state == ERcConnectState::CONNECT;
    if (state == m_state) return;
    m_ctx.Engine().Log().LogFormat("STATS_NET: connect state {} -> {}", EnumName(m_state), EnumName(state));
    m_state = state;
}

void StatsServer::FailPending() {
    m_asynchOperations.clear();
    // Taken out first, so requests made by the callbacks land in the emptied map and are not
    // failed in this pass.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [key, p] : pending) {
        if (!p.callback) continue;
        // Caught one by one, so a throwing callback does not keep the rest from being told.
        try {
            p.callback(p.handler, EOpRet::FAULED);
        } catch (const std::exception& e) {
            PeerLog::Of(m_ctx.Engine()).Exception(kLogSource, e, "StatsServer.FailPending");
        }
    }
}

}  // namespace MMO::Client::Vantor
