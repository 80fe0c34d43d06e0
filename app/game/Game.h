#pragma once
// The game singleton of one client (ctx.Module<Core::Game>(), Game::Instance()):
// for each battle it makes the game-server connection and its peer and is
// their listener. It writes the connection's log lines, turns every item
// entering the cache into a scene object with a view through the asset
// catalogue and releases it when the item leaves, hands the battle events to
// the battle-mode view (Rules) and raises them again for the screens. It also
// keeps the actions waiting for the local player. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/helpers/Event.h"
#include "client/game/GameConnectionSettings.h"
#include "client/game/IGameListener.h"
#include "client/game/NetGame.h"
#include "engine/core/OwnerToken.h"
#include "engine/core/Vector3.h"
#include "engine/scene/ObjectHandle.h"
#include "model/events/BattleEvents.h"

namespace MMO::DbProxy::StaticData {
class Data;
}

namespace Oradun::Engine {
class SceneObject;
}

class GameRules;

namespace Core {

// An item's link to its scene object, kept in the item's UserData.
struct ItemUserData {
    Oradun::Engine::ObjectHandle m_vantorObject;
};

class Game : public MMO::Client::Vantor::IGameListener {
public:
    using Item = MMO::Client::Vantor::Item;
    using ItemPtr = std::shared_ptr<Item>;
    using NetGame = MMO::Client::Vantor::NetGame;
    using Peer = MMO::Client::Vantor::Peer;
    using PlayerInfo = MMO::Client::Vantor::World::Rules::PlayerInfo;
    using Settings = MMO::Client::Vantor::GameConnectionSettings;
    using PeerFactory = std::function<std::shared_ptr<Peer>(MMO::Network::IClietNetworkListener*)>;
    using InventoryFactory = std::function<std::shared_ptr<MMO::Client::Vantor::Items::Inventory>(
        MMO::Client::Vantor::AvatarItem&)>;

    // The data asset tried before a new Game is made.
    static constexpr const char* kAssetName = "Game";
    static constexpr const char* kAvatarBotTemplate = "AiForeignPlayer";
    static constexpr const char* kAvatarOwnTemplate = "Player_Module";
    static constexpr const char* kAvatarForeignTemplate = "ForeignPlayer";

    explicit Game(Oradun::Engine::EngineContext& ctx);
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // The current client's game singleton, made on first use.
    static Game& Instance();
    // ctx's game singleton, made on first use.
    static Game& Of(Oradun::Engine::EngineContext& ctx);

    // Starts a battle's connection: a new NetGame and a new peer (the earlier
    // peer's transport stopped, the earlier NetGame dropped without a
    // disconnect call). False when the transport cannot start.
    bool Init(Settings settings);
    // Disconnects (OnConnectingResult(false) once more), stops the transport
    // and drops the battle's settings, connection and peer. Nothing without a
    // connection.
    void EndGame();
    // Enters the world once the battle level has loaded.
    void OnLoadingWorldComplite();
    // Runs action with the local avatar now when it is known, else once the
    // local avatar's first full property set arrives. The queue is emptied
    // at Init and EndGame.
    void WaitPlayerConnected(std::function<void(Item&)> action);
    // Called by the local player's view when its avatar respawns or dies.
    void OnSpawnLocalPlayer();
    void OnDeathLocalPlayer();
    // The battle-mode view's local player's position; zero without either.
    Oradun::Engine::Vector3 LocalPlayerPos() const;
    std::string LocalizeString(const std::string& text) const { return text; }

    // The last levelup row, in table order, whose xp is at most xp (row 1
    // when none is): its name (none when it has none) and its id. The live
    // database, or db.
    static std::optional<std::string> Xp2LevelName(int32_t xp);
    static std::optional<std::string> Xp2LevelName(const MMO::DbProxy::StaticData::Data& db, int32_t xp);
    static int32_t Xp2LevelId(int32_t xp);
    static int32_t Xp2LevelId(const MMO::DbProxy::StaticData::Data& db, int32_t xp);
    // "01d 02h 03min", "45sec"; "1d 2:03:04", "0:59". A negative count reads as 0.
    static std::string Time2StrShort(int64_t seconds);
    static std::string Time2Str(int64_t seconds);

    // No pool of destructible scenery is kept here.
    void* DestructibleEnvPool() const { return nullptr; }
    bool DestructibleEnvPoolObjReleased() const { return true; }

    // The item's link when it is one this singleton made; else null.
    const ItemUserData* UserDataOf(const Item& item) const;

    // The current battle's connection; null before the first battle and after EndGame.
    NetGame* GetNetGame() const { return m_netProxy.get(); }
    const std::shared_ptr<Peer>& GetPeer() const { return m_peer; }
    const std::optional<Settings>& GetSettings() const { return m_settings; }
    size_t WaitingActions() const { return m_waitSpawnLocalPlayer.size(); }

    // How a battle's peer is made (tests give fakes); default the client's Peer.
    void SetPeerFactory(PeerFactory factory) { m_peerFactory = std::move(factory); }
    // Set by the battle layer to make its battle inventory; default a plain
    // Items::Inventory.
    void SetInventoryFactory(InventoryFactory factory) { m_inventoryFactory = std::move(factory); }

    // IGameListener.
    void LogDebug(NetGame& game, const std::string& text) override;
    void LogError(NetGame& game, const std::string& text) override;
    void OnConnect(NetGame& game) override;
    void OnSpawnLocalPlayer(NetGame& game, Item& item, const std::string& templateName,
                            const MMO::Common::Vec3& position) override;
    void OnDisconnect(NetGame& game, MMO::Network::StatusCode statusCode) override;
    void OnItemAdded(NetGame& game, const ItemPtr& item) override;
    void OnItemRemoved(NetGame& game, const ItemPtr& item) override;
    void OnSceneObjectAdded(MMO::Client::Vantor::World::Objects::SceneObjectWrapper& so) override;
    void ShowKillInfo(NetGame& game, const std::optional<std::string>& killer,
                      const std::optional<std::string>& target, int32_t weaponId) override;
    void OnGameEnd(int32_t winnerTeam, const std::vector<PlayerInfo>& players) override;
    void OnGameRulerEvent(NetGame& game, int32_t eventId,
                          const MMO::Common::PropertyTable& parameters) override;
    void OnGameRulesPropertyChanged(NetGame& game, const std::string& name,
                                    const MMO::Common::PropertyValue& value) override;
    void OnPlayerDamageInfo(Item* caster, const MMO::Common::Events::Sv2Cl_DamageInfo& data) override;
    void OnPlayerGameResult(NetGame& game, const MMO::Common::Events::PlayerGameResult& data) override;
    std::shared_ptr<MMO::Client::Vantor::Items::Inventory> CreateInventory(
        MMO::Client::Vantor::AvatarItem& owner) override;

    // Events, in this order.
    Utils::Event<const std::optional<std::string>&, const std::optional<std::string>&, int32_t>
        GameRules_OnKill{"Game.GameRules_OnKill"};
    Utils::Event<bool> OnConnectingResult{"Game.OnConnectingResult"};
    Utils::Event<int32_t, const std::vector<PlayerInfo>&> OnGameEndResult{"Game.OnGameEndResult"};
    Utils::Event<> OnLocalPlayerDeath{"Game.OnLocalPlayerDeath"};
    Utils::Event<> OnLocalPlayerSpawn{"Game.OnLocalPlayerSpawn"};
    Utils::Event<int32_t> OnChangeControlsMode{"Game.OnChangeControlsMode"};
    Utils::Event<Item&> OnConnectPlayer{"Game.OnConnectPlayer"};
    Utils::Event<int32_t, const MMO::Common::PropertyTable&> OnGameRulesEvent{"Game.OnGameRulesEvent"};
    Utils::Event<const std::string&, const MMO::Common::PropertyValue&> onGameRulesPropertyChanged{
        "Game.onGameRulesPropertyChanged"};
    Utils::Event<const MMO::Common::Events::PlayerGameResult&> onPlayerGameResult{"Game.onPlayerGameResult"};

    // Read and reset by the reward dialog; nothing here sets it.
    int32_t Gift = 0;
    // From the game-end report until the next successful connection.
    bool IsEnd = false;
    // The battle-mode view of the loaded level: it sets and clears itself.
    GameRules* Rules = nullptr;

private:
    void OnServerSetPlayerProperty(Item& item);
    void RunAction(const std::function<void(Item&)>& action, Item& item);
    // Drops the retired connections and peers at the next timer pass.
    void DropConnection();
    // Forgets the per-battle links: property subscriptions, issued links,
    // waiting actions.
    void ForgetBattle();
    Oradun::Engine::SceneObject* BuildObject(const Item& item, const std::string& templateName);

    Oradun::Engine::EngineContext& m_ctx;
    std::optional<Settings> m_settings;
    std::unique_ptr<NetGame> m_netProxy;
    std::shared_ptr<Peer> m_peer;
    std::vector<std::function<void(Item&)>> m_waitSpawnLocalPlayer;

    PeerFactory m_peerFactory;
    InventoryFactory m_inventoryFactory;
    // The avatars whose first full property set is awaited.
    std::unordered_map<const Item*, Oradun::Engine::Subscription> m_setPropertySubs;
    // The links this singleton put into items' UserData.
    std::set<const void*> m_issued;
    // The local avatar once its first full property set arrived.
    std::weak_ptr<Item> m_connectedLocal;
    bool m_ending = false;
    std::vector<std::unique_ptr<NetGame>> m_retiredGames;
    std::vector<std::shared_ptr<Peer>> m_retiredPeers;
    Oradun::Engine::OwnerToken m_owner;
};

}  // namespace Core
