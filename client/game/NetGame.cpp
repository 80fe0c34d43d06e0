/*
 * Runs the client's side of a game-server connection: it drives the peer, holds the current
 * connection state and caches the replicated items by type and id. Init starts the connection,
 * OnUpdate must then be called regularly to service the peer, and incoming messages go to the
 * current state, which decides whether they are expected. Requests go out through
 * RequestOperation, which also tracks unreliable ones so that they can be dropped after a while.
 * The listener hears of connection changes, items and errors, and may be null.
 */
#include "client/game/NetGame.h"

#include <stdexcept>

#include "client/ClientContext.h"
#include "client/PeerLog.h"
#include "client/game/GameOperations.h"
#include "client/game/GameStates.h"
#include "client/game/Item.h"
#include "client/game/MyItem.h"
#include "client/game/WireText.h"
#include "client/game/world/Scene.h"
#include "client/game/world/rules/SceneRules.h"
#include "client/reception/Rc.h"
#include "database/StaticDb.h"
#include "model/events/BattleEvents.h"
#include "model/events/GameEnd.h"
#include "model/world/Base.h"

namespace MMO::Client::Vantor {

using MMO::Network::StatusCode;
using namespace GameStates;

NetGame::NetGame(Oradun::Engine::EngineContext& ctx, IGameListener* listener, GameConnectionSettings settings)
    : m_ctx(ctx), m_listener(listener), m_settings(std::move(settings)) {
    CurrState(Disconnected::Create(*this));
    ClientContext* client = ClientContext::TryCurrent();
    // The slot is claimed only when the current client runs on this same engine; the slot of a
    // client on another engine is left alone.
    if (client && &client->Engine() == &ctx) {
        m_client = client;
        client->NetGameSlot() = this;
    }
}

NetGame::~NetGame() {
    if (m_scene) m_scene->ForgetGame(*this);
    // The peer is shared and may outlive this object, so it must not keep a pointer to it.
    if (m_peer) m_peer->SetClietNetworkListener(nullptr);
    // A NetGame created later in the same client has overwritten the slot; destroying the older
    // one must not clear the newer one's entry.
    if (m_client && m_client->NetGameSlot() == this) m_client->NetGameSlot() = nullptr;
}

NetGame& NetGame::Instance() {
    NetGame* game = TryInstance();
    if (!game) throw std::logic_error("NetGame::Instance: no NetGame in the current client");
    return *game;
}

NetGame* NetGame::TryInstance() {
    ClientContext* client = ClientContext::TryCurrent();
    return client ? client->NetGameSlot() : nullptr;
}

NetGame* NetGame::Of(Oradun::Engine::EngineContext& ctx) {
    // Looks in the given engine's modules, so it does not depend on which client is current.
    const ClientState* client = ctx.FindModule<ClientState>();
    return client ? client->netGame : nullptr;
}

bool NetGame::Init(std::shared_ptr<Peer> peer) {
    m_peer = std::move(peer);
    if (m_peer) m_peer->SetExchangeDeadline(m_ctx.Clock(), kExchangeTimeoutSeconds);
    // The waiting state is set before Connect, so a status change raised during that call already
    // meets the state that handles it.
    CurrState(WaitingForConnect::Create(*this));
    m_ctx.Log().Log("Connect to game server: " + m_settings.ServerAddress);
    bool started = false;
    try {
        started = m_peer->Connect(m_settings.ServerAddress, m_settings.GamePort, m_settings.ConnectionKey);
    } catch (const std::exception& e) {
        m_ctx.Log().LogException(e, "NetGame::Init");
    }
    // Reported like a refused connect, so that whoever waits hears of it.
    if (!started) SetDisconnected(StatusCode::Disconnect);
    return started;
}

void NetGame::OnUpdate() {
    if (!m_peer) return;
    m_peer->Service();
    PeerLog::Of(m_ctx).Flush();
    DropExpiredSequencedExchanges();
    try {
        if (m_peer) OpManager()->ExpireExchanges();
    } catch (const std::exception& e) {
        PeerLog::Of(m_ctx).Exception("game", e, "NetGame::OnUpdate");
    }
    m_state->OnUpdate();
}

void NetGame::DropExpiredSequencedExchanges() {
    const double now = m_ctx.Clock().TimeDouble();
    // Entries are appended with the time of sending, so the oldest is in front and the loop can
    // stop at the first young one. If the lifetime were 3, then at time 15 entries sent at 10 and
    // 11 would go and one sent at 14 would stay.
    while (!m_sequenced.empty() && now - m_sequenced.front().sentAt > kSequencedExchangeLifetime) {
        if (m_peer) OpManager()->DropExchange(m_sequenced.front().id);
        m_sequenced.pop_front();
    }
}

// Returns whether the request was sent; an exception on the way is logged and also gives false, so
// callers need not catch it.
bool NetGame::RequestOperation(EType code, std::shared_ptr<MMO::Common::IOperationHandler> handler,
                               MMO::Network::Operations::FinishCallback callback, bool reliable) {
    if (!m_peer) return false;
    int32_t id = 0;
    bool sent = false;
    try {
        sent = OpManager()->RequestOperation(code, std::move(handler), std::move(callback), reliable, &id);
    } catch (const std::exception& e) {
        m_ctx.Log().LogException(e, "NetGame::RequestOperation");
        return false;
    }
    // An id still at 0 means that no exchange was numbered, which is reported as an invalid
    // request. A failed send with an id returns false without this message.
    if (!sent && id == 0) {
        LogDebug("Invalid operation request! " + MMO::Common::Operations::ToString(code));
        return false;
    }
    // Only unreliable requests are queued here for DropExpiredSequencedExchanges.
    if (sent && !reliable) m_sequenced.push_back({id, m_ctx.Clock().TimeDouble()});
    return sent;
}

void NetGame::EnterToWorld() {
    const Rc* account = AccountCache();
    // Without an account cache there is no id or token to enter with, so this throws instead of
    // sending.
    if (!account) throw std::logic_error("NetGame::EnterToWorld: no account cache in this client");
    EnterToWorld(account->AccountId, account->Token);
}

void NetGame::EnterToWorld(int32_t accountId, const Oradun::Vorb::NString& token) {
    Operations::EnterToWorld::SendRequest(*this, accountId, token, nullptr);
}

void NetGame::SetConnected() {
    // The state changes before the listener is told, so requests made from OnConnect already run
    // in the Connected state.
    CurrState(Connected::Create(*this));
    if (m_listener) m_listener->OnConnect(*this);
    LogDebug("Logining...");
}

void NetGame::SetDisconnected(StatusCode statusCode) {
    LogDebug("Disconnected");
    if (m_peer) m_peer->Disconnect();
    CurrState(Disconnected::Create(*this));
    // Told last, when the peer is disconnected and State() already gives Disconnected.
    if (m_listener) m_listener->OnDisconnect(*this, statusCode);
}

// Unlike SetDisconnected, this does not call the listener's OnDisconnect; a caller that needs the
// notice must use the other.
void NetGame::Disconnect() {
    LogDebug("Disconnect");
    if (m_peer) m_peer->Disconnect();
    CurrState(Disconnected::Create(*this));
}

void NetGame::OnApplicationQuit() {
    if (m_peer) m_peer->Stop();
}

void NetGame::OnEvent(const MMO::Network::Packets::EventData& eventData) {
    if (!m_state->OnEventReceive(eventData))
        LogPeerError("Unexpected event", std::string("Unexpected event! State:") +
                                             std::string(EnumName(State())) +
                                             " EVENT:" + EventText(eventData));
}

void NetGame::OnOperationResponse(const MMO::Network::OperationResponse& response) {
    if (!m_state->OnOperationResponse(response))
        LogPeerError("Unexpected OperationResponse", std::string("Unexpected OperationResponse! State:") +
                                                         std::string(EnumName(State())) +
                                                         " OP:" + ResponseText(response));
}

void NetGame::OnStatusChanged(StatusCode statusCode) {
    if (!m_state->OnStatusChanged(statusCode))
        LogPeerError("Unexpected StatusChanged", std::string("Unexpected StatusChanged! State:") +
                                                     std::string(EnumName(State())) +
                                                     " STATUS:" + MMO::Network::ToString(statusCode));
}

void NetGame::CurrState(std::unique_ptr<IGameState> state) {
    // The one place the state changes: each change is logged (the first
    // state, at construction, is none).
    if (m_state && m_state->State() != state->State())
        m_ctx.Log().LogFormat("GAME_NET: connect state {} -> {}", EnumName(m_state->State()),
                              EnumName(state->State()));
    // The old state is deactivated while it is still current, and the new one is activated only
    // once it is stored, so State() is right in both calls.
    if (m_state) m_state->OnDeactivate();
    m_state = std::move(state);
    m_state->OnActivate();
}

bool NetGame::IsLinkBroken() const {
    // Both limits must be exceeded: a short burst of lost moves is not enough, nor is a long time
    // since the last success with few losses.
    return LostMoveFrame > kBrokenLinkLostMoves && GameTime() - MoveSuccessTime > kBrokenLinkSeconds;
}

void NetGame::AddItem(const std::shared_ptr<Item>& item) {
    auto& inner = m_itemCache[item->Type()];
    // emplace keeps the existing item on a duplicate id, and the throw comes before the listener
    // is told. The same id under another type is no conflict.
    if (!inner.emplace(item->Id(), item).second) {
        if (inner.empty()) m_itemCache.erase(item->Type());
        throw std::invalid_argument("An item with the same key has already been added.");
    }
    if (m_listener) m_listener->OnItemAdded(*this, item);
}

// The caller must pass its own shared_ptr, not a reference into the cache, because item is still
// used after the erase. Returns false, with no event raised, when the type and id are not cached.
bool NetGame::RemoveItem(const std::shared_ptr<Item>& item) {
    auto outer = m_itemCache.find(item->Type());
    if (outer == m_itemCache.end()) return false;
    if (outer->second.erase(item->Id()) == 0) return false;
    if (outer->second.empty()) m_itemCache.erase(outer);
    // The item has left the cache by now, so an OnDestroy subscriber that looks it up gets null.
    item->Destroy();
    if (m_listener) m_listener->OnItemRemoved(*this, item);
    return true;
}

std::shared_ptr<Item> NetGame::TryGetItem(MMO::Common::Events::EItemType type, int32_t id) const {
    auto outer = m_itemCache.find(type);
    if (outer == m_itemCache.end()) return nullptr;
    auto it = outer->second.find(id);
    return it == outer->second.end() ? nullptr : it->second;
}

std::shared_ptr<Item> NetGame::TryGetItemByAccId(int32_t accountId) const {
    auto outer = m_itemCache.find(MMO::Common::Events::EItemType::Avatar);
    if (outer == m_itemCache.end()) return nullptr;
    // A linear search over the avatars. One without an integer account id yields an empty
    // optional, which equals no accountId, not even 0 or -1.
    for (const auto& [id, item] : outer->second)
        if (item->IntProperty(MMO::Common::World::Base::Property_AccountId) == accountId) return item;
    return nullptr;
}

void NetGame::OnLocalPlayerLoadedProperties(Item& item) {
    if (m_listener) m_listener->OnSpawnLocalPlayer(*this, item, "", item.Position);
    if (m_scene)
        if (auto* avatar = dynamic_cast<MyItem*>(&item)) m_scene->OnSpawnLocalPlayer(*avatar);
}

Rc* NetGame::AccountCache() const {
    return m_client ? m_client->NewestRcSlot() : Rc::TryInstance();
}

void NetGame::OnGameEnd(const MMO::Common::Events::GameEnd& data) {
    // -1 is passed as the avatar id when there is no local avatar.
    if (Rc* account = AccountCache()) account->OnGameEnd(&data, m_avatar ? m_avatar->Id() : -1);
    if (m_scene)
        if (World::Rules::SceneRules* rules = m_scene->RulesImpl()) rules->OnGameEnd(data);
}

void NetGame::OnPlayerDamageInfo(const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
    std::shared_ptr<Item> caster;
    if (data.casterItemId >= 0)
        caster = TryGetItem(MMO::Common::Events::EItemType::Avatar, data.casterItemId);
    // The caster is null for a negative id and also for an avatar that is not cached, so listeners
    // must check it.
    if (m_listener) m_listener->OnPlayerDamageInfo(caster.get(), data);
}

MMO::DbProxy::StaticData::Data& NetGame::Db() const {
    return MMO::DbProxy::StaticDb::Instance();
}

int NetGame::PingTime() const {
    return m_peer ? m_peer->Ping() : MMO::Network::PeerBase::kNoPing;
}

void NetGame::LogDebug(const std::string& text) {
    if (m_listener) m_listener->LogDebug(*this, text);
}

void NetGame::LogError(const std::string& text) {
    if (m_listener) m_listener->LogError(*this, text);
}

void NetGame::LogPeerError(std::string_view kind, const std::string& text) {
    // Admission goes by the fixed kind, not by the text, which varies with each message. Without a
    // listener, Admit is not called at all.
    if (m_listener && PeerLog::Of(m_ctx).Admit("game", kind)) m_listener->LogError(*this, text);
}

}  // namespace MMO::Client::Vantor
