#pragma once
// The client's connection to the game server of one battle: its peer, a
// three-state machine, the lost-move accounting and the replicated item
// cache. Main thread only; its owner (the app's entry object, a tool, a
// test) pumps it every kPumpPeriod: it schedules nothing of its own.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "client/Peer.h"
#include "client/game/GameConnectionSettings.h"
#include "client/game/IGameListener.h"
#include "client/game/IGameState.h"
#include "client/game/world/IPoolObjectsFactory.h"
#include "engine/core/EngineContext.h"
#include "model/events/EventEnums.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/ServerPeer.h"
#include "model/operations/ClientOperationsManager.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Common::Events {
class GameEnd;
class Sv2Cl_DamageInfo;
}  // namespace MMO::Common::Events
namespace MMO::DbProxy::StaticData {
class Data;
}

namespace MMO::Client::Vantor {

class ClientContext;
class Item;
class MyItem;
class Rc;
namespace World {
class Scene;
}

struct WorldData {
    std::string Name;  // from the EnterToWorld answer; nothing reads it
};

class NetGame : public MMO::Network::IClietNetworkListener {
public:
    using EType = MMO::Common::Operations::EType;
    using ItemCache = std::map<MMO::Common::Events::EItemType, std::map<int32_t, std::shared_ptr<Item>>>;

    // [Units: s] the period at which the owner pumps the connection.
    static constexpr float kPumpPeriod = 0.03f;
    // [Units: s] a sequenced exchange (Move, LookToPoint) not answered within
    // this much game time is forgotten: a lost datagram is never resent, and
    // at 10 a second each the table would otherwise grow for the whole
    // battle. Reliable exchanges stay until answered or past their deadline.
    static constexpr float kSequencedExchangeLifetime = 5.0f;
    // [Units: s] of the engine's real time a reliable exchange waits for its
    // answer before it fails with a time-out.
    static constexpr double kExchangeTimeoutSeconds = 15.0;
    // The link counts as broken past this many unanswered moves...
    static constexpr int kBrokenLinkLostMoves = 20;
    // [Units: s] ...once this long has passed since the last answer.
    static constexpr float kBrokenLinkSeconds = 2.0f;

    // Runs in ctx (its clock, log and timers). Made while the client context
    // of ctx is current, it becomes that client's current NetGame, and its
    // pump is left to the entry object when that client says so. The listener
    // is not owned and must outlive this object; the object ends before its
    // context.
    NetGame(Oradun::Engine::EngineContext& ctx, IGameListener* listener, GameConnectionSettings settings);
    ~NetGame() override;
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    // The current client's NetGame: the newest one made in it that is still
    // alive. Instance throws std::logic_error when there is none.
    static NetGame& Instance();
    static NetGame* TryInstance();
    // The connection of the client owning ctx, whichever client is current;
    // null for a context of no client or a client without one.
    static NetGame* Of(Oradun::Engine::EngineContext& ctx);

    // Keeps the peer (a new one per battle) and starts connecting to
    // ServerAddress on GamePort. A transport that cannot start is reported
    // as a disconnection.
    bool Init(std::shared_ptr<Peer> peer);
    // Services the peer, ends the exchanges past their time, then runs the
    // state. Called by the owner's pump.
    void OnUpdate();
    // The one path of game-server operations; false when not sent.
    bool RequestOperation(EType code, std::shared_ptr<MMO::Common::IOperationHandler> handler,
                          MMO::Network::Operations::FinishCallback callback, bool reliable);
    // Sends EnterToWorld with the id and connection token of AccountCache()
    // (throws when there is none).
    void EnterToWorld();
    void EnterToWorld(int32_t accountId, const Oradun::Vorb::NString& token);

    void SetConnected();
    void SetDisconnected(MMO::Network::StatusCode statusCode) override;
    void Disconnect();
    void OnApplicationQuit();

    void OnEvent(const MMO::Network::Packets::EventData& eventData) override;
    void OnOperationResponse(const MMO::Network::OperationResponse& response) override;
    void OnStatusChanged(MMO::Network::StatusCode statusCode) override;

    // The state switch: the old state's OnDeactivate, then the new one's
    // OnActivate. Always a new object, even for the same state.
    // The one place the state changes; a change of state is logged as
    // "GAME_NET: connect state A -> B".
    void CurrState(std::unique_ptr<GameStates::IGameState> state);
    GameStates::IGameState* CurrState() const { return m_state.get(); }
    GameStates::GameState State() const { return m_state->State(); }

    // Lost-move accounting.
    float MoveSuccessTime = 0.0f;  // [Units: s] game time of the last Move answer
    int32_t LostMoveFrame = 0;     // Move requests since then
    // More than kBrokenLinkLostMoves moves unanswered and more than
    // kBrokenLinkSeconds since the last answer.
    bool IsLinkBroken() const;

    Vantor::WorldData WorldData;

    // Item cache.
    void AddItem(const std::shared_ptr<Item>& item);
    bool RemoveItem(const std::shared_ptr<Item>& item);
    std::shared_ptr<Item> TryGetItem(MMO::Common::Events::EItemType type, int32_t id) const;
    // The first avatar, in id order, whose "accId" is that integer; null
    // when none is (a missing or non-integer "accId" never matches).
    std::shared_ptr<Item> TryGetItemByAccId(int32_t accountId) const;
    const ItemCache& Items() const { return m_itemCache; }
    const std::shared_ptr<MyItem>& Avatar() const { return m_avatar; }
    void SetAvatar(std::shared_ptr<MyItem> avatar) { m_avatar = std::move(avatar); }

    // World handlers of the pushed events.
    // The local avatar's first full set: the listener's OnSpawnLocalPlayer,
    // then the active scene's.
    void OnLocalPlayerLoadedProperties(Item& item);
    // The account cache's part (with the own avatar's id, -1 without one),
    // then the mode rules of the active scene; also before any avatar.
    void OnGameEnd(const MMO::Common::Events::GameEnd& data);
    // The account cache of the client this connection belongs to, whichever
    // client is current (several run in one process); for a connection of
    // no client, the current client's. Null when there is none.
    Rc* AccountCache() const;
    // The caster is the cached avatar casterItemId names (none for -1).
    void OnPlayerDamageInfo(const MMO::Common::Events::Sv2Cl_DamageInfo& data);

    // The static game database (the live container).
    MMO::DbProxy::StaticData::Data& Db() const;

    // The level's scene registry: set by the level when it starts; none before.
    World::Scene* Scene() const { return m_scene; }
    void SetActiveScene(World::Scene* scene) { m_scene = scene; }
    // The effects pool of the level objects; set by the game singleton, not owned.
    World::IPoolObjectsFactory* PoolObjectsFactory = nullptr;

    const std::string& LastServer() const { return m_settings.ServerAddress; }
    MMO::Common::World::EGameRules GameRules() const { return m_settings.GameRules; }
    const GameConnectionSettings& Settings() const { return m_settings; }
    IGameListener* GameListener() const { return m_listener; }
    // [Units: ms] the transport's ping; 9999 without a remote peer.
    int PingTime() const;
    // The peer's operations manager; null before Init.
    MMO::Network::Operations::ClientOperationsManager* OpManager() const {
        return m_peer ? &m_peer->OpManager() : nullptr;
    }
    Oradun::Engine::EngineContext& Engine() const { return m_ctx; }
    // [Units: s] the engine's game time.
    float GameTime() const { return m_ctx.Clock().Time(); }
    // Sequenced exchanges still tracked for expiry.
    std::size_t TrackedSequencedExchanges() const { return m_sequenced.size(); }

    void LogDebug(const std::string& text);
    void LogError(const std::string& text);
    // An error line the server can cause again and again (bad events,
    // unexpected answers): counted per kind against the context's limiter
    // (PeerLog) before it reaches the listener.
    void LogPeerError(std::string_view kind, const std::string& text);

private:
    struct SequencedExchange {
        int32_t id;
        double sentAt;  // game time
    };
    void DropExpiredSequencedExchanges();

    Oradun::Engine::EngineContext& m_ctx;
    IGameListener* m_listener;
    GameConnectionSettings m_settings;
    std::unique_ptr<GameStates::IGameState> m_state;
    std::shared_ptr<Peer> m_peer;
    std::shared_ptr<MyItem> m_avatar;
    ItemCache m_itemCache;
    std::deque<SequencedExchange> m_sequenced;
    ClientContext* m_client = nullptr;  // the client it is current in, if any
    World::Scene* m_scene = nullptr;
};

}  // namespace MMO::Client::Vantor
