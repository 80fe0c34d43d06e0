/*
 * Runs one client's battles from connection to teardown. Init builds a NetGame with this object as
 * its listener and a peer that reports to that NetGame, so battle events come back here as
 * listener calls. OnItemAdded gives an item a scene object and a link recorded in m_issued;
 * OnItemRemoved follows that link to release the object. An avatar's first property report ends
 * its subscription and, for the local player, releases the queued actions. Init and EndGame move
 * the old connection into the retired lists, since either may run inside one of its calls, and a
 * timer pass frees it.
 */
#include "app/game/Game.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "app/entry/AppEntry.h"
#include "app/game/GameRules.h"
#include "base/JsonTreeBuilder.h"
#include "client/ClientContext.h"
#include "client/game/AvatarItem.h"
#include "client/game/Bullet.h"
#include "client/game/Item.h"
#include "client/game/ItemView.h"
#include "client/game/ItemsInventory.h"
#include "client/game/MyItem.h"
#include "database/StaticDb.h"
#include "database/rules/PlayerUtils.h"
#include "database/rules/RuleMath.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/WireMath.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using MMO::Client::Vantor::Item;
using MMO::Client::Vantor::Items::ItemView;
using MMO::Common::Events::EItemType;
using MMO::Network::StatusCode;
using Oradun::Engine::EngineContext;
using Oradun::Engine::Quaternion;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Vector3;
namespace StaticData = MMO::DbProxy::StaticData;

namespace Core {

namespace {

// The stored singleton holds no fields of its own; deeper text is not ours.
constexpr int kMaxAssetDepth = 8;

// Pads to at least two digits and never cuts: 5 gives "05", 123 stays "123".
std::string TwoDigits(int64_t v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The avatar template of an item.
const char* TemplateName(const Item& item) {
    // The AI type is tested before ownership, so a SimplePlayer item gets the bot template even
    // when IsMine is true.
    if (item.AiType() == MMO::Common::Events::EAiType::SimplePlayer) return Game::kAvatarBotTemplate;
    return item.IsMine() ? Game::kAvatarOwnTemplate : Game::kAvatarForeignTemplate;
}

Quaternion Heading(const Item& item) {
    return Quaternion::Euler(0.0f, item.Rotation, 0.0f);
}

}  // namespace

Game::Game(EngineContext& ctx) : m_ctx(ctx), m_owner(ctx) {
    // The stored asset is taken only when it is a Game: a JSON object (it
    // carries nothing else). Either way this is the client's singleton.
    const auto text = ctx.Module<Oradun::Engine::AssetStore>().LoadText(kAssetName);
    // A missing asset is a normal case and logs nothing; only text that is present but does not
    // parse to an object is reported.
    if (!text) return;
    Oradun::JsonTree::ParseFailure failure;
    const auto parsed = Oradun::JsonTree::Parse<nlohmann::json>(*text, kMaxAssetDepth, &failure);
    if (!parsed || !parsed->is_object())
        ctx.Log().LogError(std::string("Game: the stored asset is not a Game") +
                           (parsed ? std::string() : ": " + failure.reason));
}

// The peer holds a plain pointer to the NetGame as its listener, so it is stopped before the
// NetGame goes. m_owner is the last member declared and therefore the first destroyed after this
// body, which ends a pending release call that still captures this.
Game::~Game() {
    m_setPropertySubs.clear();
    if (m_peer) m_peer->Stop();
    m_netProxy.reset();
    m_peer.reset();
    m_retiredGames.clear();
    m_retiredPeers.clear();
}

Game& Game::Instance() {
    return Of(EngineContext::Current());
}

Game& Game::Of(EngineContext& ctx) {
    return ctx.Module<Game>();
}

bool Game::Init(Settings settings) {
    // No action or link of an earlier battle reaches this one.
    ForgetBattle();
    // Copied here because the same settings are moved into the new NetGame below.
    m_settings = settings;
    std::unique_ptr<NetGame> previous = std::move(m_netProxy);
    // Made before the earlier one is dropped: it becomes the client's NetGame.
    m_netProxy = std::make_unique<NetGame>(m_ctx, this, std::move(settings));
    // The earlier battle's transport stops; its NetGame hears nothing more.
    if (m_peer) m_peer->Stop();
    // Retired rather than destroyed, because Init may have been called from a handler that the
    // earlier NetGame is still running. At the first battle both entries are null, and clearing
    // them later does nothing.
    m_retiredGames.push_back(std::move(previous));
    m_retiredPeers.push_back(std::move(m_peer));
    DropConnection();
    m_peer =
        m_peerFactory ? m_peerFactory(m_netProxy.get()) : std::make_shared<Peer>(m_netProxy.get(), false);
    // The object factory is set before Init, so it is already in place for whatever the starting
    // connection brings in.
    m_netProxy->PoolObjectsFactory = &m_ctx.Module<Battle::Factory>();
    return m_netProxy->Init(m_peer);
}

void Game::EndGame() {
    // A handler of the disconnection below may end the game again.
    if (!m_netProxy || m_ending) return;
    // Set before SetDisconnected, so an EndGame called from a disconnection handler returns at the
    // guard above instead of retiring the connection twice.
    m_ending = true;
    // Kept only to compare addresses afterwards. If a handler calls Init, this NetGame moves to
    // the retired list and still occupies its address, so the new one cannot be mistaken for it.
    NetGame* ending = m_netProxy.get();
    m_netProxy->SetDisconnected(StatusCode::Disconnect);
    // A handler may have started the next battle meanwhile: that one stays.
    if (m_netProxy.get() == ending) {
        if (m_peer) m_peer->Stop();
        m_settings.reset();
        // No longer the client's connection, though it lives a little longer.
        if (auto* client = m_ctx.FindModule<MMO::Client::Vantor::ClientState>())
            if (client->netGame == ending) client->netGame = nullptr;
        m_retiredGames.push_back(std::move(m_netProxy));
        m_retiredPeers.push_back(std::move(m_peer));
        DropConnection();
        ForgetBattle();
    }
    m_ending = false;
}

void Game::DropConnection() {
    // Ended perhaps from inside one of its own calls (an event handler, a
    // status report): it goes at the next timer pass, once that call is over.
    m_ctx.Timers().Invoke(m_owner, "ReleaseConnection", 0.0f, [this] {
        // Clears whatever has been retired by the time it runs. When two battles end before one
        // timer pass, the first call empties both lists and the second finds nothing.
        m_retiredGames.clear();
        m_retiredPeers.clear();
    });
}

void Game::ForgetBattle() {
    m_setPropertySubs.clear();
    // Once forgotten, links held by items of the earlier battle fail the test in UserDataOf, so a
    // late removal of such an item no longer touches a scene object.
    m_issued.clear();
    m_connectedLocal.reset();
    m_waitSpawnLocalPlayer.clear();
}

void Game::OnLoadingWorldComplite() {
    if (m_netProxy) m_netProxy->EnterToWorld();
}

// Exceptions stop here, so one failing action neither blocks the rest of the queue nor reaches the
// network code that delivered the property set.
void Game::RunAction(const std::function<void(Item&)>& action, Item& item) {
    try {
        action(item);
    } catch (const std::exception& e) {
        m_ctx.Log().LogError(e.what());
    } catch (...) {
        m_ctx.Log().LogError("Game: a waiting action failed");
    }
}

// An action may run before this call returns, so the caller must have everything it uses ready
// first. An empty function is dropped, since calling it would throw.
void Game::WaitPlayerConnected(std::function<void(Item&)> action) {
    if (!action) return;
    Item* local = nullptr;
    if (Rules && Rules->LocalPlayer() && m_netProxy && m_netProxy->Avatar())
        local = m_netProxy->Avatar().get();
    // The local avatar already had its first full set: waiting would never end.
    if (!local)
        if (auto connected = m_connectedLocal.lock()) local = connected.get();
    if (local)
        RunAction(action, *local);
    else
        m_waitSpawnLocalPlayer.push_back(std::move(action));
}

void Game::OnServerSetPlayerProperty(Item& item) {
    OnConnectPlayer.Invoke(item);
    // Once per avatar object. The subscription ends after this call returns.
    if (auto it = m_setPropertySubs.find(&item); it != m_setPropertySubs.end()) {
        // Moved out of the map before erasing, so the entry is already gone when the subscription
        // ends. The iterator is not used after the erase.
        Oradun::Engine::Subscription ending = std::move(it->second);
        m_setPropertySubs.erase(it);
        ending.Reset();
    }
    // The waiting actions are for the local player alone.
    if (item.Type() != EItemType::Avatar || !item.IsMine()) return;
    // Recorded only when the cache holds this very object under its id, not another avatar with
    // the same id. This comes before the queue runs, so an action that itself calls
    // WaitPlayerConnected finds the avatar and runs at once.
    if (m_netProxy)
        if (auto cached = m_netProxy->TryGetItem(EItemType::Avatar, item.Id()); cached.get() == &item)
            m_connectedLocal = cached;
    // Actions queued while these run wait for the next local avatar.
    std::vector<std::function<void(Item&)>> queue = std::move(m_waitSpawnLocalPlayer);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Running from the
    // local copy also keeps the loop valid when an action adds to the member.
    m_waitSpawnLocalPlayer.clear();
    for (const auto& action : queue) RunAction(action, item);
}

void Game::OnSpawnLocalPlayer() {
    OnLocalPlayerSpawn.Invoke();
}

void Game::OnDeathLocalPlayer() {
    OnLocalPlayerDeath.Invoke();
}

Vector3 Game::LocalPlayerPos() const {
    if (!Rules) return Vector3();
    ItemView* player = Rules->LocalPlayer();
    return player ? player->GetTransform().Position() : Vector3();
}

std::optional<std::string> Game::Xp2LevelName(int32_t xp) {
    return Xp2LevelName(MMO::DbProxy::StaticDb::Instance(), xp);
}

std::optional<std::string> Game::Xp2LevelName(const StaticData::Data& db, int32_t xp) {
    // Starts at row 1, the fallback when no row qualifies. With rows 1, 2 and 3 at xp 0, 100 and
    // 250, an xp of 120 passes rows 1 and 2 and fails row 3, so key ends at 2. Rows that are null
    // or have no xp are skipped.
    int64_t key = 1;
    for (const auto& [k, row] : *db.levelup)
        if (row && row->xp && row->xp->Value() <= xp) key = k;
    const auto& row = db.levelup->At(key);
    if (!row || !row->name || row->name->IsNull() || !row->name->Value()) return std::nullopt;
    return *row->name->Value();
}

int32_t Game::Xp2LevelId(int32_t xp) {
    return StaticData::Player::PlayerUtils::Xp2Level(xp);
}

int32_t Game::Xp2LevelId(const StaticData::Data& db, int32_t xp) {
    return StaticData::Player::PlayerUtils::Xp2Level(db, xp);
}

std::string Game::Time2StrShort(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // Days are not wrapped, while hours and minutes are remainders within the larger unit. For
    // 93784 seconds this gives 1, 2 and 3, printed as "01d 02h 03min"; the last 4 seconds are
    // dropped. Seconds appear only when all three are zero, so 45 gives "45sec".
    const int64_t days = seconds / 86400;
    const int64_t hours = seconds / 3600 % 24;
    const int64_t minutes = seconds / 60 % 60;
    std::string text;
    if (days > 0) text += TwoDigits(days) + "d ";
    if (hours > 0) text += TwoDigits(hours) + "h ";
    if (minutes > 0) text += TwoDigits(minutes) + "min";
    if (days != 0 || hours != 0 || minutes != 0) return text;
    return TwoDigits(seconds % 60) + "sec";
}

std::string Game::Time2Str(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // Peels off the largest unit first and carries the remainder on: 93784 leaves 7384 after one
    // day, 184 after two hours and 4 after three minutes, giving "1d 2:03:04".
    int64_t rest = seconds;
    int64_t d = 0, h = 0, m = 0;
    if (rest > 86399) {
        d = rest / 86400;
        rest %= 86400;
    }
    if (rest >= 3600) {
        h = rest / 3600;
        rest %= 3600;
    }
    if (rest >= 60) {
        m = rest / 60;
        rest %= 60;
    }
    std::string text;
    if (d != 0) text += std::to_string(d) + "d ";
    if (h > 0) text += std::to_string(h) + ":";
    // Minutes are printed even when zero, but padded only behind an hour: 65 seconds gives "1:05",
    // 3665 gives "1:01:05".
    text += (h > 0 && m < 10 ? "0" : "") + std::to_string(m) + ":";
    text += (rest < 10 ? "0" : "") + std::to_string(rest);
    return text;
}

const ItemUserData* Game::UserDataOf(const Item& item) const {
    // UserData carries no type, so the cast is valid only for pointers this object created itself.
    // Membership in m_issued is tested first for that reason; anything else yields null.
    if (!item.UserData || !m_issued.count(item.UserData.get())) return nullptr;
    return static_cast<const ItemUserData*>(item.UserData.get());
}

// Listener operations.

void Game::LogDebug(NetGame&, const std::string& text) {
    m_ctx.Log().Log("NET_DEBUG:" + text);
}

void Game::LogError(NetGame&, const std::string& text) {
    m_ctx.Log().LogError("NET_ERROR:" + text);
}

void Game::OnConnect(NetGame&) {
    IsEnd = false;
    m_ctx.Log().Log("Connecting: SUCCESS");
    OnConnectingResult.Invoke(true);
}

void Game::OnSpawnLocalPlayer(NetGame&, Item&, const std::string&, const MMO::Common::Vec3&) {}

// Only reports the loss. The NetGame and peer stay in place until EndGame or the next Init retires
// them.
void Game::OnDisconnect(NetGame&, StatusCode) {
    m_ctx.Log().Log("Disconnect");
    OnConnectingResult.Invoke(false);
}

SceneObject* Game::BuildObject(const Item& item, const std::string& templateName) {
    Battle::Factory& factory = m_ctx.Module<Battle::Factory>();
    const Vector3 position = Oradun::Engine::FromWire(item.Position);
    Oradun::Engine::Transform* made = nullptr;
    switch (item.Type()) {
        case EItemType::Bullet: {
            const auto* bullet = dynamic_cast<const MMO::Client::Vantor::Items::Bullet*>(&item);
            // A bullet without a database record, or an item that is not a Bullet object despite
            // its type, is requested with id -1.
            const int id =
                bullet && bullet->DbRecord() ? StaticData::RuleMath::Int(bullet->DbRecord()->id, -1) : -1;
            made = factory.InstanceBullet(id, position, Quaternion::Identity());
            break;
        }
        case EItemType::Weapon: {
            if (!factory.m_weaponInLevelView) {
                m_ctx.Log().LogError("Game: no ground-weapon template");
                return nullptr;
            }
            Oradun::Engine::InstantiateParams params;
            params.position = position;
            params.rotation = Heading(item);
            // Returns directly because this object is instantiated in the scene from the template,
            // not obtained from the factory as a transform.
            return Oradun::Engine::Instantiate(m_ctx.Module<Oradun::Engine::Scene>(),
                                               *factory.m_weaponInLevelView, params);
        }
        default:
            made = factory.InstanceObject(templateName, position, Heading(item));
            // Avatar views live under the battle-mode view when there is one.
            if (made && Rules) made->SetParent(&Rules->GetTransform(), true);
            break;
    }
    return made ? &made->Object() : nullptr;
}

void Game::OnItemAdded(NetGame&, const ItemPtr& item) {
    const std::string name = TemplateName(*item);
    SceneObject* obj = BuildObject(*item, name);
    // The catalogue logged why; the item stays without a scene object.
    if (!obj) return;
    // The old link is removed from the set before it is replaced, so a later allocation at the
    // same address is not taken for one of ours.
    if (item->UserData) m_issued.erase(item->UserData.get());
    auto link = std::make_shared<ItemUserData>(ItemUserData{obj->Handle()});
    // Must precede the move below, after which link is null.
    m_issued.insert(link.get());
    item->UserData = std::move(link);
    ItemView* view = obj->GetComponent<ItemView>();
    if (!view) {
        // The link is already stored at this point, so an object without a view is still found and
        // released when its item leaves.
        m_ctx.Log().LogError("OMG: " + name);
        m_ctx.Module<Battle::Factory>().DumpPoolInfo();
        return;
    }
    view->AttachTo(item);
    if (item->Type() == EItemType::Avatar)
        m_setPropertySubs[item.get()] =
            item->SetProperty.AddListener([this](Item& it) { OnServerSetPlayerProperty(it); });
}

void Game::OnItemRemoved(NetGame&, const ItemPtr& item) {
    m_setPropertySubs.erase(item.get());
    if (m_connectedLocal.lock() == item) m_connectedLocal.reset();
    if (const ItemUserData* link = UserDataOf(*item)) {
        // Looked up by handle because the object may have gone with its scene while the item was
        // still cached; then only the link is dropped.
        if (SceneObject* obj = m_ctx.Module<Oradun::Engine::Scene>().Find(link->m_vantorObject)) {
            ItemView* view = obj->GetComponent<ItemView>();
            float delay = 0.0f;
            if (view) {
                // The view lets go of the item at once, while the object may remain for the view's
                // DestroyDelay. Without a view the delay stays 0.
                view->AttachTo(nullptr);
                delay = view->DestroyDelay();
            }
            if (auto* pooled = obj->GetComponent<Battle::ObjectInPool>())
                pooled->SetNoUse(delay);
            else
                AppEntry::DestroySceneObject(*obj, delay);
        }
        // Uses the address held in UserData as its key, so it must come before the reset below.
        m_issued.erase(item->UserData.get());
    }
    item->UserData.reset();
}

void Game::OnSceneObjectAdded(MMO::Client::Vantor::World::Objects::SceneObjectWrapper&) {}

void Game::ShowKillInfo(NetGame&, const std::optional<std::string>& killer,
                        const std::optional<std::string>& target, int32_t weaponId) {
    GameRules_OnKill.Invoke(killer, target, weaponId);
}

void Game::OnGameEnd(int32_t winnerTeam, const std::vector<PlayerInfo>& players) {
    // Set before the event, so handlers already see the battle as ended. Rules is read after it,
    // since a handler may have destroyed the view, which then clears the pointer.
    IsEnd = true;
    OnGameEndResult.Invoke(winnerTeam, players);
    if (Rules) Rules->OnGameEnd(winnerTeam, players);
}

void Game::OnGameRulerEvent(NetGame&, int32_t eventId, const MMO::Common::PropertyTable& parameters) {
    // The battle-mode view handles the event before the other listeners, so they see its updated
    // state.
    if (Rules) Rules->OnGameRulerEvent(eventId, parameters);
    OnGameRulesEvent.Invoke(eventId, parameters);
}

void Game::OnGameRulesPropertyChanged(NetGame&, const std::string& name,
                                      const MMO::Common::PropertyValue& value) {
    onGameRulesPropertyChanged.Invoke(name, value);
}

void Game::OnPlayerDamageInfo(Item* caster, const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
    if (Rules) Rules->OnPlayerDamageInfo(caster, data);
}

void Game::OnPlayerGameResult(NetGame&, const MMO::Common::Events::PlayerGameResult& data) {
    if (Rules) Rules->OnPlayerGameResult(data);
    onPlayerGameResult.Invoke(data);
}

std::shared_ptr<MMO::Client::Vantor::Items::Inventory> Game::CreateInventory(
    MMO::Client::Vantor::AvatarItem& owner) {
    if (m_inventoryFactory) return m_inventoryFactory(owner);
    return std::make_shared<MMO::Client::Vantor::Items::Inventory>(owner);
}

}  // namespace Core
