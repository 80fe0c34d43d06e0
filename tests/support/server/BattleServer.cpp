/*
 * Runs a scripted battle on a real server connection, so that game clients can be tested against
 * it. BattleServer validates the config, starts a host around one BattleApp and forwards its calls
 * to that app. Each request is matched to a Fighter by its session, changes the battle under a
 * single mutex and sends the resulting events before its answer is returned. A client must enter
 * with a valid seat before other requests are accepted. Battle time moves only through Step, which
 * expires projectiles, respawns the dead and ends the round when its time is up.
 */
#include "tests/support/server/BattleServer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "client/ConnectionKey.h"
#include "database/StaticDataEnums.h"
#include "database/StaticDb.h"
#include "model/events/BattleEvents.h"
#include "model/events/EventEnums.h"
#include "model/events/GameEnd.h"
#include "model/events/ItemEvents.h"
#include "model/events/SceneEvents.h"
#include "model/net/ByteBuffer.h"
#include "model/net/LogLimiter.h"
#include "model/operations/OperationData.h"
#include "model/operations/catalog/GameServerOperations.h"
#include "model/operations/catalog/OperationCatalogue.h"
#include "model/server/ClientPeer.h"
#include "model/server/IServerApplication.h"
#include "model/world/Base.h"
#include "model/world/ItemPropertiesName.h"
#include "tests/support/server/TestServer.h"

namespace RcTest {

namespace Ev = MMO::Common::Events;
namespace Op = MMO::Common::Operations;
namespace Net = MMO::Network;
using MMO::Common::ItemCustomProperties;
using MMO::Common::ReturnCode;
using MMO::Common::Vec3;
using MMO::Common::World::Base;
using MMO::Common::World::EGameRules;

// Four points 20 units from the origin, one on each side, a quarter turn apart. NextSpawn hands
// them out in this order, so the first two entrants start 40 units apart along z.
std::vector<SpawnPoint> BattleConfig::DefaultSpawnPoints() {
    return {{Vec3(0.0f, 0.0f, -20.0f), 0.0f},
            {Vec3(0.0f, 0.0f, 20.0f), 180.0f},
            {Vec3(-20.0f, 0.0f, 0.0f), 90.0f},
            {Vec3(20.0f, 0.0f, 0.0f), 270.0f}};
}

// Builds a robot with locally numbered items: the vehicle is item 1 and the weapons follow from 2
// in the order given. Two pairs {0, 10} and {1, 11} therefore become items 2 and 3, each linked to
// item 1 and placed in its own slot. OnAttack later reads the weapon from these slots.
std::shared_ptr<MMO::Common::Inventory::ItemVehicleStorageInitData> MakeRobot(
    int32_t vehicleId, const std::vector<std::pair<int32_t, int32_t>>& slotWeapons) {
    using namespace MMO::Common::Inventory;
    auto robot = std::make_shared<ItemVehicleStorageInitData>();
    robot->m_vehicle = std::make_shared<SItemInfo>();
    robot->m_vehicle->m_id = 1;
    robot->m_vehicle->m_vehicleId = vehicleId;
    robot->m_vehicle->m_count = -1;
    robot->m_vehicle->m_skinId = -1;
    robot->m_vehicle->m_linkItemId = -1;
    // The slots are optional and must exist before the loop can set any of them.
    robot->m_slots.emplace();
    int32_t instance = 2;
    for (const auto& [slotId, weaponId] : slotWeapons) {
        SItemInfo weapon;
        weapon.m_id = instance++;
        weapon.m_weaponId = weaponId;
        weapon.m_count = -1;
        weapon.m_skinId = -1;
        weapon.m_linkItemId = robot->m_vehicle->m_id;
        weapon.m_linkItemSlotId = slotId;
        robot->m_slots->Set(slotId, ItemEquipmentSlotInfo::FromItem(weapon));
    }
    return robot;
}

namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Bounds every coordinate to the world, limits included. Requests go through it before their
// numbers are stored or compared, so a NaN or an infinity cannot reach the distance checks. It
// also bounds the shot direction, without making it a unit vector.
bool InWorld(const Vec3& v) {
    const float m = BattleServer::kMaxCoordinate;
    return Finite(v) && std::fabs(v.x) <= m && std::fabs(v.y) <= m && std::fabs(v.z) <= m;
}

// Whether the segment from a to b runs through the box (slab test). A
// segment that only touches it, such as one from an explosion on a wall's
// face outwards, does not.
bool SegmentHitsBox(const Vec3& a, const Vec3& b, const Obstacle& box) {
    // t0 and t1 are the part of the segment, as fractions from 0 to 1, that lies inside the slabs
    // tested so far. For x from 0 to 10 and a box from 4 to 6, the x axis narrows it to 0.4 to
    // 0.6.
    float t0 = 0.0f, t1 = 1.0f;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int i = 0; i < 3; ++i) {
        const float d = to[i] - from[i];
        // With no travel on this axis there is nothing to divide by: the segment is either between
        // the two faces for its whole length or misses the box.
        if (std::fabs(d) < 1e-9f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        float ta = (lo[i] - from[i]) / d, tb = (hi[i] - from[i]) / d;
        // A segment that runs towards lower coordinates meets the high face first, so entry and
        // exit are swapped to keep ta the smaller.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    // The margin is a fraction of the segment, not a distance. Going from x = 6 out to 10 past a
    // box from 4 to 6 gives t0 = 0 and t1 = 0, which is no hit.
    return t1 - t0 > 1e-4f;
}

// Makes an optional database number usable in arithmetic: a missing or non-finite value becomes 0,
// a negative one 0 and a huge one the world limit.
float Value(const Zoz2Od::VariantRef<float>& v) {
    return v && std::isfinite(v->Value()) ? std::clamp(v->Value(), 0.0f, BattleServer::kMaxCoordinate) : 0.0f;
}
// How far a ray of the bullet reaches, as its shooter traces it.
float Range(const MMO::DbProxy::StaticData::bullet& b) {
    // Speed times lifetime, so speed 100 and a lifetime of 2 reach 200 units, unless the world
    // limit is lower. A row lacking either value gives 0, which leaves only the range slack in
    // RayHitPlausible.
    return std::min(Value(b.speed) * Value(b.life_time), BattleServer::kMaxCoordinate);
}

// Turns a failed check into std::invalid_argument naming the field, for example "battle config:
// port out of range".
void Require(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(std::string("battle config: ") + what + " out of range");
}

}  // namespace

// Runs at the start of BattleServer::Start, before an app or port exists, so a bad config throws
// with nothing to undo. Several empty or zero values pass on purpose: an empty key or spawn list
// is filled in by BattleApp, hp 0 takes the vehicle's own value, scoreLimit 0 means no limit and
// maxRecordedEvents 0 records nothing.
void BattleConfig::Validate() const {
    Require(tickets != nullptr, "tickets");
    Require(port >= 0 && port <= 65535, "port");
    Require(connectionKey.size() <= 4, "connectionKey");
    Require(static_cast<int32_t>(rules) >= 0 && static_cast<int32_t>(rules) <= 5, "rules");
    Require(worldName.size() <= 256, "worldName");
    Require(maxPlayers >= 1 && maxPlayers <= kMaxPlayers, "maxPlayers");
    // Relies on maxPlayers having been checked just above. A minimum over the maximum would leave
    // the battle waiting for a start that could not come.
    Require(minPlayers >= 1 && minPlayers <= maxPlayers, "minPlayers");
    Require(std::isfinite(spawnDelay) && spawnDelay >= 0.0f && spawnDelay <= kMaxSpawnDelay, "spawnDelay");
    Require(roundTime >= 1 && roundTime <= kMaxRoundTime, "roundTime");
    Require(scoreLimit >= 0 && scoreLimit <= kMaxScoreLimit, "scoreLimit");
    Require(hp >= 0, "hp");
    Require(spawnPoints.size() <= kMaxSpawnPoints, "spawnPoints");
    for (const auto& p : spawnPoints)
        Require(InWorld(p.position) && std::isfinite(p.rotation), "spawnPoints");
    Require(maxRecordedEvents <= kMaxRecordedEvents, "maxRecordedEvents");
    Require(obstacles.size() <= kMaxObstacles, "obstacles");
    // The corners must be ordered because SegmentHitsBox compares against min and max directly
    // when a segment does not move along an axis; a reversed box would fail that test for every
    // position.
    for (const auto& o : obstacles)
        Require(InWorld(o.min) && InWorld(o.max) && o.min.x <= o.max.x && o.min.y <= o.max.y &&
                    o.min.z <= o.max.z,
                "obstacles");
}

class BattlePeer;

// The server application: every request of every client, and the battle.
// One lock over the whole battle; events are sent under it, so every client
// hears them in the order the battle made them.
class BattleApp : public Net::IServerApplication,
                  public Net::Operations::IReceiveOperationHandler,
                  public std::enable_shared_from_this<BattleApp> {
public:
    // Fills the gaps that Validate lets through, so later code can count on a connection key, at
    // least one spawn point and a database. The database is held as a plain pointer: one passed in
    // the config has to outlive the app.
    explicit BattleApp(BattleConfig config) : m_config(std::move(config)) {
        if (m_config.connectionKey.empty()) m_config.connectionKey = MMO::Client::Vantor::ConnectionKey();
        if (m_config.spawnPoints.empty()) m_config.spawnPoints = BattleConfig::DefaultSpawnPoints();
        m_db = m_config.db ? m_config.db : &MMO::DbProxy::StaticDb::Instance();
    }

    void Setup(const Net::NetConfig&) override {}
    // Battle time does not move here; only the log limiter is served. Tests advance the battle
    // themselves through Step.
    void Service() override { m_log.Flush(); }
    std::shared_ptr<Net::PeerBase> CreatePeer(const Net::InitRequest& init) override;
    std::optional<std::vector<std::string>> GetConnectionKeys() override {
        return std::vector<std::string>{m_config.connectionKey};
    }
    std::optional<Net::OperationResponse> OnOperationRequest(Net::PeerBase& peer,
                                                             const Net::OperationRequest& request,
                                                             const Net::SendParameters*) override;

    void OnLeft(uint64_t session);
    void Release();

    // Takes no lock because the config is not changed after the constructor.
    const BattleConfig& Config() const { return m_config; }

    // ---- under the lock, from BattleServer ----
    void Step(double seconds);
    double Now() const {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    std::vector<BattlePlayerView> Players() const;
    std::optional<BattlePlayerView> Player(int32_t accountId) const;
    int32_t RulesState() const {
        std::lock_guard lock(m_mutex);
        return static_cast<int32_t>(m_state);
    }
    // Kept apart from the rules state: EndRound sets this flag but leaves m_state at BATTLE, so
    // RulesState alone does not tell that the round is over.
    bool Ended() const {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    std::pair<int32_t, int32_t> TeamScores() const {
        std::lock_guard lock(m_mutex);
        return {TeamScore(1), TeamScore(2)};
    }
    // Returns a copy, oldest first, so a test can look through it while the battle goes on.
    std::vector<SentEvent> Sent() const {
        std::lock_guard lock(m_mutex);
        return {m_sent.begin(), m_sent.end()};
    }
    std::size_t RefusedCount() const {
        std::lock_guard lock(m_mutex);
        return m_refused;
    }
    std::size_t RejectedHits() const {
        std::lock_guard lock(m_mutex);
        return m_rejectedHits;
    }
    int PushTo(int32_t accountId, const Ev::Data& event);
    int PushToAll(const Ev::Data& event);
    bool Damage(int32_t targetAccountId, int32_t damage, int32_t casterAccountId, int32_t weaponId);
    // Takes the lock itself, since EndRound expects its caller to hold it.
    void EndBattle() {
        std::lock_guard lock(m_mutex);
        EndRound();
    }

private:
    // One entry into the battle. An account that leaves and comes back gets a second row, and the
    // old one stays with connected false.
    struct Fighter {
        BattleTicket ticket;
        // Set while the player is connected; OnLeft and Release clear it, after which SendTo sends
        // nothing to this row.
        std::shared_ptr<BattlePeer> peer;
        // Ties requests and disconnects to this row; BySession looks it up.
        uint64_t session = 0;
        int32_t itemId = 0;
        Vec3 position;
        float rotation = 0.0f;
        int32_t hp = 0;
        int32_t hpMax = 0;
        int32_t kills = 0;
        int32_t deads = 0;
        // Hit points really removed, so damage beyond what the target had left is not counted.
        int32_t damageDealt = 0;
        // Attacks that were accepted. successShots counts hits instead, so one attack with several
        // rays can raise it by more than one.
        int32_t shots = 0;
        int32_t aiRequests = 0;  // Cl2Sv_AiRequest heard from this player's client
        int32_t successShots = 0;
        // Raised before each property change is sent, and sent along with it, so later changes
        // carry higher numbers.
        int32_t revision = 1;
        Ev::EItemStates state = Ev::EItemStates::Idle;
        // In battle time (m_now); read only while the state is Death.
        double respawnAt = 0.0;
        bool connected = true;
        std::map<int32_t, double> lastAttack;  // slot id -> time
    };
    // A projectile the server has announced. It stays in m_bullets after exploding, until endsAt
    // or the end of the round, because its owner may report further victims and because it still
    // counts towards the per-player limit.
    struct Bullet {
        int32_t itemId = 0;
        int32_t casterItemId = 0;
        int32_t weaponId = 0;
        int32_t power = 0;
        Vec3 origin;
        float reach = 0.0f;   // the farthest it can fly from its origin
        float radius = 0.0f;  // its explosion's
        bool fromShooter = true;
        double endsAt = 0.0;
        bool exploded = false;
        // Item ids already hit by this projectile, so a repeated report does not hurt the same
        // target twice.
        std::set<int32_t> victims;
    };
    using Response = std::optional<Net::OperationResponse>;

    // Each request's handler, under the lock.
    Response OnEnter(BattlePeer& peer, const Net::OperationRequest& r);
    Response OnGetProperties(Fighter& p, const Net::OperationRequest& r);
    Response OnMove(Fighter& p, const Net::OperationRequest& r);
    Response OnLook(Fighter& p, const Net::OperationRequest& r);
    Response OnJump(Fighter& p, const Net::OperationRequest& r);
    Response OnAttack(Fighter& p, const Net::OperationRequest& r);
    Response OnExplosion(Fighter& p, const Net::OperationRequest& r);

    // Decodes a request's parameters from its data offset. Missing parameters and a decoder
    // exception both come back as null, so handlers check one thing and answer with a refusal
    // instead of letting the exception out.
    template <class Rec>
    std::shared_ptr<Rec> Read(const Net::OperationRequest& r) {
        if (!r.Parameters) return nullptr;
        try {
            return MMO::Common::OperationData::From<Rec>(*r.Parameters, r.DataOffset);
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    template <class Rec>
    static Net::OperationResponse Answer(const Net::OperationRequest& r, const Rec& record) {
        return Net::OperationResponse(r, ReturnCode::Ok, Net::MakeByteBuffer(record.To()), 0);
    }
    // The one way a request is turned down: it is counted for RefusedCount, logged and answered
    // with a code and no body. A disallowed attack is different: OnAttack answers it Ok with
    // success false, and it is not counted here.
    Net::OperationResponse Refuse(const Net::OperationRequest& r, ReturnCode code, const char* kind,
                                  const std::string& line) {
        ++m_refused;
        m_log.Warn("battle", kind, "battle server: " + line);
        return Net::OperationResponse(r, code, nullptr, 0);
    }

    // The lookups skip players who left, so a leaver cannot act, be hit or be sent anything,
    // although the row is still there.
    Fighter* BySession(uint64_t session) {
        for (auto& p : m_players)
            if (p.session == session && p.connected) return &p;
        return nullptr;
    }
    Fighter* ByItem(int32_t itemId) {
        for (auto& p : m_players)
            if (p.itemId == itemId && p.connected) return &p;
        return nullptr;
    }
    Fighter* ByAccount(int32_t accountId) {
        for (auto& p : m_players)
            if (p.ticket.accountId == accountId && p.connected) return &p;
        return nullptr;
    }
    // In a deathmatch everyone but oneself is an enemy; under the other rules it takes a different
    // team number.
    bool Enemies(const Fighter& a, const Fighter& b) const {
        if (&a == &b) return false;
        return m_config.rules == EGameRules::DEATHMATCH || a.ticket.team != b.ticket.team;
    }
    // True only between StartRound and EndRound. Damage and new shots depend on it, while moving,
    // looking and jumping do not.
    bool Running() const { return m_state == Base::EStates::BATTLE && !m_ended; }
    // Hit checks aim at the body's middle, a fixed height above the stored position, so a ray to a
    // target is not measured to the ground under it.
    static Vec3 Centre(const Fighter& f) {
        return f.position + Vec3(0.0f, BattleServer::kTargetCentreHeight, 0.0f);
    }
    bool InSight(const Vec3& from, const Vec3& to) const {
        for (const auto& o : m_config.obstacles)
            if (SegmentHitsBox(from, to, o)) return false;
        return true;
    }
    // A ray shot's reported hit: the shot left the shooter, the target lies
    // in the weapon's range from it and no wall stands between.
    bool RayHitPlausible(const Fighter& shooter, const Vec3& origin, float range, const Fighter& target) {
        // With checking off, reports are taken as they come and m_rejectedHits stays at 0.
        if (!m_config.checkHits) return true;
        const Vec3 centre = Centre(target);
        const bool ok = Vec3::Distance(origin, Centre(shooter)) <= BattleServer::kShotOriginSlack &&
                        Vec3::Distance(origin, centre) <= range + BattleServer::kRangeSlack &&
                        InSight(origin, centre);
        if (!ok) ++m_rejectedHits;
        return ok;
    }
    // A projectile's reported victim: it was launched by its shooter, it
    // exploded within its reach and the victim within the blast, in sight.
    bool ExplosionHitPlausible(const Bullet& b, const Vec3& at, const Fighter& target) {
        if (!m_config.checkHits) return true;
        const Vec3 centre = Centre(target);
        const bool ok =
            b.fromShooter && Vec3::Distance(at, b.origin) <= b.reach + BattleServer::kRangeSlack &&
            Vec3::Distance(at, centre) <= b.radius + BattleServer::kRangeSlack && InSight(at, centre);
        if (!ok) ++m_rejectedHits;
        return ok;
    }

    // ---- sending, under the lock ----
    bool SendTo(Fighter& p, uint8_t code, const std::vector<uint8_t>& body);
    void Send(Fighter& p, const Ev::Data& e) { SendTo(p, e.EventDataId(), e.To()); }
    // Serialises the event once and sends the same bytes to each connected player but the
    // exception. Returns how many sends succeeded.
    int SendAll(const Ev::Data& e, const Fighter* except = nullptr) {
        const auto body = e.To();
        int n = 0;
        for (auto& p : m_players)
            if (p.connected && &p != except) n += SendTo(p, e.EventDataId(), body);
        return n;
    }

    ItemCustomProperties Properties(const Fighter& p) const;
    Ev::ItemSubscribed Subscription(const Fighter& p) const;
    // Goes round the list, shared by entries and respawns: with four points the fifth spawn uses
    // the first again. The list must not be empty, which the constructor ensures.
    SpawnPoint NextSpawn() {
        const auto& points = m_config.spawnPoints;
        return points[m_nextSpawn++ % points.size()];
    }
    void ReplicateRules(const ItemCustomProperties& changed, Fighter* only);
    ItemCustomProperties RulesFields() const;
    void RulesEvent(int32_t eventId, ItemCustomProperties params) {
        SendAll(Ev::SceneObjectEvent(m_config.rulesObjectId, eventId, std::move(params)));
    }
    // Whole seconds left, rounded up and not below 0. A round of 300 s started at 3.0 has 292.5 s
    // left at 10.5, sent as 293.
    ItemCustomProperties TimerParams() const {
        ItemCustomProperties t;
        t.SetInt("timer",
                 std::max(0, static_cast<int32_t>(std::ceil(m_startedAt + m_config.roundTime - m_now))));
        return t;
    }
    void StartRound();
    void Hit(Fighter* caster, Fighter& target, int32_t damage, int32_t weaponId, uint8_t chunk);
    void Kill(Fighter* killer, Fighter& victim, int32_t weaponId);
    void Respawn(Fighter& p);
    void EndRound();
    // Sums kills over every row, leavers included, so a team keeps its score when a player goes.
    int32_t TeamScore(int32_t team) const {
        int32_t s = 0;
        for (const auto& p : m_players)
            if (p.ticket.team == team) s += p.kills;
        return s;
    }
    // Tells the clients once that the projectile is gone and marks it. It does not erase the map
    // entry, so it can be called while iterating, and a second call does nothing.
    void DestroyBullet(Bullet& b) {
        if (b.exploded) return;
        b.exploded = true;
        SendAll(Ev::ItemDestroyed(b.itemId, static_cast<uint8_t>(Ev::EItemType::Bullet)));
    }

    BattleConfig m_config;
    const MMO::DbProxy::StaticData::Data* m_db = nullptr;
    // Not recursive: code that runs under it must use the private helpers, not the public getters,
    // which lock it again. Mutable so that const getters can lock it.
    mutable std::mutex m_mutex;
    Net::LogLimiter m_log;
    std::vector<std::shared_ptr<BattlePeer>> m_peers;  // every connection, for Release
    // A deque, because adding at the end leaves references to existing rows valid. Handlers, the
    // ranking and the results map all hold Fighter pointers.
    std::deque<Fighter> m_players;                     // entry order; never shrinks (results keep leavers)
    std::map<int32_t, Bullet> m_bullets;
    std::deque<SentEvent> m_sent;
    // Battle time in seconds, moved only by Step. Cooldowns, respawns, projectile lifetimes and
    // the round's end are all measured on it.
    double m_now = 0.0;
    double m_startedAt = 0.0;
    Base::EStates m_state = Base::EStates::PRE_BATTLE;
    bool m_ended = false;
    int32_t m_nextItemId = BattleServer::kFirstAvatarId;
    int32_t m_nextBulletId = BattleServer::kFirstBulletId;
    std::size_t m_nextSpawn = 0;
    std::size_t m_refused = 0;
    std::size_t m_rejectedHits = 0;
};

// The server's object for one connection; tells the battle when it leaves.
class BattlePeer : public Net::ClientPeer {
public:
    // Holds the app weakly, so that this member does not keep the app alive.
    BattlePeer(const Net::InitRequest& init, std::weak_ptr<BattleApp> app)
        : ClientPeer(init), m_app(std::move(app)) {}
    void OnDisconnect(Net::DisconnectReason reason, const std::string& detail) override {
        ClientPeer::OnDisconnect(reason, detail);
        // If the app is already gone there is no battle left to tell, and the disconnect ends
        // here.
        if (auto app = m_app.lock()) app->OnLeft(SessionId());
    }

private:
    std::weak_ptr<BattleApp> m_app;
};

// Makes the connection's peer, points its requests at this app and lists it. OnEnter depends on
// that list to find the shared pointer of a peer it receives only by reference. The app must
// itself be owned by a shared_ptr for shared_from_this to work.
std::shared_ptr<Net::PeerBase> BattleApp::CreatePeer(const Net::InitRequest& init) {
    auto peer = std::make_shared<BattlePeer>(init, weak_from_this());
    peer->SetCurrentOperationHandler(shared_from_this());
    std::lock_guard lock(m_mutex);
    // Connections beyond the transport's slots never get here; the list
    // holds at most the slots' worth of live peers plus the ones that left.
    std::erase_if(m_peers, [](const auto& p) { return p->DisconnectHandled(); });
    m_peers.push_back(peer);
    return peer;
}

// Unties the app from its connections. The list is swapped out under the lock, but the handlers
// are cleared after it is released, so that step does not hold up the battle. Player rows stay
// readable; events to them are no longer sent or recorded.
void BattleApp::Release() {
    std::vector<std::shared_ptr<BattlePeer>> peers;
    {
        std::lock_guard lock(m_mutex);
        peers.swap(m_peers);
        for (auto& p : m_players) p.peer.reset();
    }
    for (auto& p : peers) p->SetCurrentOperationHandler(nullptr);
    m_log.FlushAll();
}

// Sends one event to one player and records it per receiver. An event to three players makes three
// entries.
bool BattleApp::SendTo(Fighter& p, uint8_t code, const std::vector<uint8_t>& body) {
    if (!p.connected || !p.peer) return false;
    const bool sent = p.peer->SendEventFrame(code, Net::ClientPeer::CreateEventPacket(code, body), nullptr);
    // The record keeps the newest entries: with a limit of 3, the fourth pushes out the first. It
    // is written even when the send fails, so Sent tells what the battle tried to send.
    if (m_config.maxRecordedEvents > 0) {
        if (m_sent.size() >= m_config.maxRecordedEvents) m_sent.pop_front();
        m_sent.push_back({p.ticket.accountId, code, body});
    }
    return sent;
}

std::optional<Net::OperationResponse> BattleApp::OnOperationRequest(Net::PeerBase& base,
                                                                    const Net::OperationRequest& r,
                                                                    const Net::SendParameters*) {
    // The cast holds because CreatePeer makes every peer of this app as a BattlePeer.
    auto& peer = static_cast<BattlePeer&>(base);
    const auto code = static_cast<Op::EType>(r.OperationCode);
    // Held to the end of the request, so each handler sees and changes the battle as one step.
    std::lock_guard lock(m_mutex);
    if (code == Op::EType::EnterToWorld) return OnEnter(peer, r);
    Fighter* p = BySession(peer.SessionId());
    if (!p)
        return Refuse(r, ReturnCode::InvalidOperation, "not admitted", "request before EnterToWorld refused");
    switch (code) {
        case Op::EType::GetProperties:
            return OnGetProperties(*p, r);
        case Op::EType::Move:
            return OnMove(*p, r);
        case Op::EType::LookToPoint:
            return OnLook(*p, r);
        case Op::EType::Cl2Sv_Jump:
            return OnJump(*p, r);
        case Op::EType::TryAttack:
            return OnAttack(*p, r);
        case Op::EType::CreateExplosion:
            return OnExplosion(*p, r);
        case Op::EType::Cl2Sv_AiRequest:
            // The bots' decisions are the test's: the requests are only counted.
            ++p->aiRequests;
            // Leaves the switch to get the same default answer as the operations without a handler
            // here.
            break;
        default:
            break;
    }
    // The other operations of the game server change nothing here: Ok with
    // the catalogue's default answer.
    const auto& entry = Op::OperationEntryOf(r.OperationCode);
    if (!entry.HasOperation() || entry.route != Op::EOperationRoute::Cl2Sv)
        return Refuse(r, ReturnCode::OperationNotSupported, "unknown code",
                      "unknown operation code " + std::to_string(r.OperationCode));
    return Net::OperationResponse(r, ReturnCode::Ok, Net::MakeByteBuffer(entry.newResponse()->To()), 0);
}

// The full set of properties, sent only when a client asks with GetProperties. Later changes go
// out as small sets with just the fields that moved.
ItemCustomProperties BattleApp::Properties(const Fighter& p) const {
    ItemCustomProperties props;
    props.SetString(MMO::Common::World::ItemPropertiesName::Name, p.ticket.name);
    props.SetInt(Base::Property_AccountId, p.ticket.accountId);
    props.SetInt(Base::Property_ItemTeam, p.ticket.team);
    props.SetInt(MMO::Common::World::ItemPropertiesName::Xp, p.ticket.xp);
    // Falls back to 0 when the seat came without a robot or the robot has no vehicle.
    props.SetInt("vehicleId",
                 p.ticket.robot && p.ticket.robot->m_vehicle ? p.ticket.robot->m_vehicle->m_vehicleId : 0);
    props.SetInt("hp", p.hp);
    props.SetInt("hp.max", p.hpMax);
    props.SetInt(Base::Property_ItemKills, p.kills);
    props.SetInt(Base::Property_ItemDeads, p.deads);
    props.SetInt("move_speed", 10);
    props.SetInt("move_speed.max", 100);
    props.SetInt("damage_mult", 1000);
    props.SetInt("damage_mult.max", 1000);
    return props;
}

// Describes a player's avatar as it is now, state included, so a newcomer learns at once that a
// robot is dead.
Ev::ItemSubscribed BattleApp::Subscription(const Fighter& p) const {
    Ev::ItemReplicationSnapshot snap;
    snap.m_state = static_cast<uint8_t>(p.state);
    snap.m_aiType = static_cast<uint8_t>(Ev::EAiType::None);
    return Ev::ItemSubscribed(p.itemId, static_cast<uint8_t>(Ev::EItemType::Avatar),
                              {p.position.x, p.position.y, p.position.z}, p.rotation, p.revision, p.itemId,
                              snap, p.ticket.robot);
}

ItemCustomProperties BattleApp::RulesFields() const {
    ItemCustomProperties f;
    f.SetFloat(Base::SpawnDelay, m_config.spawnDelay);
    f.SetInt(Base::RoundTime, m_config.roundTime);
    f.SetInt(Base::State, static_cast<int32_t>(m_state));
    return f;
}

// Sends to one player when only is given, as for a newcomer's full set, and to everyone when it is
// null, as when the state changes.
void BattleApp::ReplicateRules(const ItemCustomProperties& changed, Fighter* only) {
    Ev::SceneObjectReplication rep(m_config.rulesObjectId, changed, {});
    if (only)
        Send(*only, rep);
    else
        SendAll(rep);
}

// Admits a connection to the battle. The cheap refusals come first, and the seat is redeemed only
// after them, so a second entry, a finished round or a full battle is turned down before the
// ticket is looked at. Once the row exists, the events go out in a fixed order and then the answer
// is returned.
BattleApp::Response BattleApp::OnEnter(BattlePeer& peer, const Net::OperationRequest& r) {
    auto req = Read<Op::EnterToWorld::Request>(r);
    if (!req)
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request", "unreadable EnterToWorld");
    if (BySession(peer.SessionId()))
        return Refuse(r, ReturnCode::InvalidOperation, "refused enter",
                      "second EnterToWorld on one connection");
    if (m_ended) return Refuse(r, ReturnCode::WorldNotFound, "refused enter", "EnterToWorld after the round");
    int connected = 0;
    for (const auto& p : m_players) connected += p.connected;
    // Leavers keep their row for the results; a seat issued again lets an
    // account come back, so the rows are bounded as the seats are.
    if (connected >= m_config.maxPlayers || m_players.size() >= BattleTickets::kMaxTickets)
        return Refuse(r, ReturnCode::InvalidOperation, "refused enter", "battle full");
    // The seat, never the request, says who this is; the token is never logged.
    auto ticket =
        req->m_strToken ? m_config.tickets->Redeem(req->m_iAccountId, *req->m_strToken) : std::nullopt;
    if (!ticket)
        return Refuse(
            r, ReturnCode::ItemAccessDenied, "refused enter",
            "EnterToWorld without a valid seat (account " + std::to_string(req->m_iAccountId) + ")");

    Fighter p;
    p.ticket = std::move(*ticket);
    // The handler has only a reference, while the row needs shared ownership; CreatePeer put the
    // matching pointer in this list.
    for (const auto& q : m_peers)
        if (q.get() == &peer) p.peer = q;
    p.session = peer.SessionId();
    p.itemId = m_nextItemId++;
    // A configured hp above 0 wins. With 0, the vehicle's hardness from the database is used, at
    // least 1 so nobody enters dead, and the default stands in when there is no vehicle or the
    // lookup throws.
    p.hpMax = m_config.hp > 0 ? m_config.hp : BattleConfig::kDefaultHp;
    if (m_config.hp == 0 && p.ticket.robot && p.ticket.robot->m_vehicle) {
        try {
            p.hpMax = std::max(1, p.ticket.robot->m_vehicle->Vehicle().Hardness(*m_db));
        } catch (const std::exception&) {
            p.hpMax = BattleConfig::kDefaultHp;
        }
    }
    p.hp = p.hpMax;
    const auto spawn = NextSpawn();
    p.position = spawn.position;
    p.rotation = spawn.rotation;
    m_players.push_back(std::move(p));
    // The row was moved into the deque, so from here on it is reached through this reference and
    // no longer through p.
    Fighter& me = m_players.back();

    // The newcomer hears of its own robot first, then the rules, then the players already there.
    // Only after that do the others hear of the newcomer.
    Send(me, Ev::Sv2Cl_CreateOwnerActor(me.itemId, me.position, me.rotation, me.ticket.robot));
    ReplicateRules(RulesFields(), &me);
    for (auto& other : m_players)
        if (other.connected && &other != &me) Send(me, Subscription(other));
    SendAll(Subscription(me), &me);

    int entered = 0;
    for (const auto& q : m_players) entered += q.connected;
    // The player who completes the minimum starts the round for everybody: with minPlayers 2 that
    // is the second entrant. Those who come later get only the time left, since the start events
    // have already gone out.
    if (m_state == Base::EStates::PRE_BATTLE && entered >= m_config.minPlayers)
        StartRound();
    else if (Running())
        Send(me, Ev::SceneObjectEvent(m_config.rulesObjectId,
                                      static_cast<int32_t>(Base::EEvents::ON_SYNCH_TIMER), TimerParams()));

    Op::EnterToWorld::Response resp;
    resp.m_worldName = m_config.worldName;
    return Answer(r, resp);
}

// Sets the state and start time before sending anything, because both the replicated state and
// TimerParams are computed from them. A fresh round of 300 s therefore sends 300.
void BattleApp::StartRound() {
    m_state = Base::EStates::BATTLE;
    m_startedAt = m_now;
    ItemCustomProperties changed;
    changed.SetInt(Base::State, static_cast<int32_t>(m_state));
    ReplicateRules(changed, nullptr);
    RulesEvent(static_cast<int32_t>(Base::EEvents::ON_START_GAME), {});
    RulesEvent(static_cast<int32_t>(Base::EEvents::ON_SYNCH_TIMER), TimerParams());
}

// The properties travel in an event to the asker alone; the answer says only whether the item was
// found. Anything but the avatar of a connected player counts as not found.
BattleApp::Response BattleApp::OnGetProperties(Fighter& p, const Net::OperationRequest& r) {
    auto req = Read<Op::GetProperties::Request>(r);
    if (!req)
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request", "unreadable GetProperties");
    Op::GetProperties::Response resp;
    Fighter* item =
        req->m_itemType == static_cast<uint8_t>(Ev::EItemType::Avatar) ? ByItem(req->m_itemId) : nullptr;
    if (item) {
        Send(p, Ev::ItemProperties(static_cast<uint8_t>(Ev::EItemType::Avatar), item->itemId, item->revision,
                                   Properties(*item)));
        resp.m_bSuccess = true;
    }
    return Answer(r, resp);
}

BattleApp::Response BattleApp::OnMove(Fighter& p, const Net::OperationRequest& r) {
    auto req = Read<Op::Move::Request>(r);
    if (!req || !req->m_pos || !InWorld(*req->m_pos) || !std::isfinite(req->m_roll) ||
        !std::isfinite(req->m_dt))
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request",
                      "Move without a usable position");
    // A dead robot stays where it fell; the answer still counts as the link working.
    if (p.state == Ev::EItemStates::Idle) {
        // The reported position becomes the one the hit checks measure from, both for this
        // player's shots and for shots at them.
        p.position = *req->m_pos;
        p.rotation = req->m_roll;
        // The mover is left out, as its client already knows where it went.
        SendAll(Ev::ItemMoved(p.itemId, p.position, req->m_roll, req->m_dt), &p);
    }
    return Answer(r, Op::Move::Response{});
}

BattleApp::Response BattleApp::OnLook(Fighter& p, const Net::OperationRequest& r) {
    auto req = Read<Op::LookToPoint::Request>(r);
    const Vec3 point = req ? Vec3(req->m_fTargetPosX, req->m_fTargetPosY, req->m_fTargetPosZ) : Vec3();
    if (!req || !InWorld(point))
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request", "unusable LookToPoint");
    // Only one's own robot looks: there are no bots here.
    if (req->m_itemId != p.itemId || req->m_itemType != static_cast<uint8_t>(Ev::EItemType::Avatar))
        return Refuse(r, ReturnCode::ItemAccessDenied, "bad request", "LookToPoint for another item");
    if (p.state == Ev::EItemStates::Idle)
        SendAll(Ev::ItemLookToPoint(static_cast<uint8_t>(Ev::EItemType::Avatar), p.itemId, point.x, point.y,
                                    point.z),
                &p);
    return Answer(r, Op::LookToPoint::Response{});
}

// The request's parameters are not read. A dead robot's jump is answered Ok but not passed on.
BattleApp::Response BattleApp::OnJump(Fighter& p, const Net::OperationRequest& r) {
    if (p.state == Ev::EItemStates::Idle)
        SendAll(Ev::ItemJump(static_cast<uint8_t>(Ev::EItemType::Avatar), p.itemId), &p);
    return Answer(r, Op::Cl2Sv_Jump::Response{});
}

// Handles a shot in three stages: find the mounted weapon and its bullet row, check that it may
// fire, then either create a projectile or count the reported ray hits. Unusable numbers are
// refused. A shot that is merely not possible now gets Ok with success false and changes nothing,
// so it neither starts a cooldown nor counts as a shot.
BattleApp::Response BattleApp::OnAttack(Fighter& p, const Net::OperationRequest& r) {
    auto req = Read<Op::TryAttack::Request>(r);
    const Vec3 origin = req ? Vec3(req->m_fSpawnPosX, req->m_fSpawnPosY, req->m_fSpawnPosZ) : Vec3();
    const Vec3 dir = req ? Vec3(req->m_fSpawnDirX, req->m_fSpawnDirY, req->m_fSpawnDirZ) : Vec3();
    if (!req || !InWorld(origin) || !InWorld(dir))
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request", "unusable TryAttack");
    Op::TryAttack::Response resp;  // m_bSuccess false
    if (!Running() || p.state != Ev::EItemStates::Idle) return Answer(r, resp);
    // The weapon is the one the server mounted in that slot, not a claim.
    const Ev::ItemEquipmentSlotInfo* slot = nullptr;
    if (p.ticket.robot && p.ticket.robot->m_slots)
        if (auto* s = p.ticket.robot->m_slots->Find(req->m_slotId); s && *s) slot = s->get();
    if (!slot || slot->m_weaponId <= 0) return Answer(r, resp);
    auto weaponRow = m_db->weapon->Find(slot->m_weaponId);
    if (!weaponRow || !(*weaponRow)->bullet_id) return Answer(r, resp);
    const auto& weapon = **weaponRow;
    auto bulletRow = m_db->bullet->Find(weapon.bullet_id->Value());
    if (!bulletRow) return Answer(r, resp);
    const auto& bullet = **bulletRow;
    // A missing or negative cooldown means none. With 0.5 s and a shot at 10.0, one at 10.4 is
    // turned down and one at 10.5 goes through. As the clock stands still between Steps, two shots
    // without a Step between them count as simultaneous.
    const double cooldown = weapon.cooldown ? std::max(0.0f, weapon.cooldown->Value()) : 0.0;
    if (auto last = p.lastAttack.find(req->m_slotId);
        m_config.enforceCooldown && last != p.lastAttack.end() && m_now - last->second < cooldown)
        return Answer(r, resp);
    // The upper limit is applied before the cast so that a huge value still fits an int32_t. 12.7
    // becomes 12; a missing, non-finite or negative power becomes 0, which Hit ignores.
    const int32_t power = bullet.power && std::isfinite(bullet.power->Value())
                              ? static_cast<int32_t>(std::max(0.0f, std::min(bullet.power->Value(), 1e6f)))
                              : 0;
    const bool ray =
        bullet.bullet_type_id &&
        bullet.bullet_type_id->Value() == static_cast<int32_t>(MMO::DbProxy::StaticData::EBulletType::RAY);
    if (!ray) {
        // A projectile: the server makes the item; its owner's client
        // reports where it exploded (CreateExplosion). Hits claimed here
        // count for nothing.
        std::size_t mine = 0;
        // Reported ones count until they expire, so reports cannot make room faster.
        for (const auto& [id, b] : m_bullets) mine += b.casterItemId == p.itemId;
        if (mine >= BattleServer::kMaxBulletsPerPlayer) return Answer(r, resp);
        Bullet b;
        b.itemId = m_nextBulletId++;
        b.casterItemId = p.itemId;
        b.weaponId = slot->m_weaponId;
        b.power = power;
        b.origin = origin;
        // Uses the longest lifetime the row allows: speed 30, lifetime 2 and a random part of 0.5
        // give 75 units.
        b.reach = std::min(Value(bullet.speed) * (Value(bullet.life_time) + Value(bullet.life_time_random)),
                           BattleServer::kMaxCoordinate);
        b.radius = Value(bullet.explosion_radius);
        // A projectile launched far from its shooter is made (the shooter's
        // client flies it) but its explosion hurts nobody.
        b.fromShooter =
            !m_config.checkHits || Vec3::Distance(origin, Centre(p)) <= BattleServer::kShotOriginSlack;
        const float life = bullet.life_time ? bullet.life_time->Value() : 0.0f;
        // The grace time keeps the projectile known for a while after its flight, so that an
        // explosion report arriving late still finds it.
        b.endsAt = m_now + (std::isfinite(life) ? std::clamp(life, 0.0f, 600.0f) : 0.0f) +
                   BattleServer::kBulletGrace;
        Ev::ItemReplicationSnapshot snap;
        snap.m_id = static_cast<int32_t>(bullet.id ? bullet.id->Value() : 0);
        snap.m_casterId = p.itemId;
        snap.m_weaponId = slot->m_weaponId;
        snap.m_slotId = req->m_slotId;
        snap.m_targetId = -1;
        snap.m_forward = dir;
        // Goes to the shooter as well, whose client needs the server's item id to report the
        // explosion.
        SendAll(Ev::ItemSubscribed(b.itemId, static_cast<uint8_t>(Ev::EItemType::Bullet),
                                   {origin.x, origin.y, origin.z}, 0.0f, 0, p.itemId, snap, nullptr));
        m_bullets.emplace(b.itemId, std::move(b));
    } else if (req->m_hits) {
        const int32_t rays = weapon.rays_per_attack ? std::max(1, weapon.rays_per_attack->Value()) : 1;
        const int32_t perAttack =
            weapon.bullets_per_attack ? std::max(1, weapon.bullets_per_attack->Value()) : 1;
        // As many hits as the attack has rays: 8 rays with 2 bullets per attack allow 16, unless
        // kMaxHitsPerAttack is lower. One target may take several of them.
        const std::size_t cap = std::min<std::size_t>(
            BattleServer::kMaxHitsPerAttack, static_cast<std::size_t>(std::min(rays * perAttack, 1024)));
        const float range = Range(bullet);
        std::size_t counted = 0;
        for (const auto& hit : *req->m_hits) {
            // Checked again for each hit, because the previous one may have reached the score
            // limit and ended the round.
            if (counted >= cap || !Running()) break;
            Fighter* target = ByItem(hit.m_itemId);
            // Skipped hits do not use up the cap. A target killed by an earlier hit in the same
            // list is no longer Idle and is passed over here.
            if (!target || target->state != Ev::EItemStates::Idle || !Enemies(p, *target)) continue;
            if (!RayHitPlausible(p, origin, range, *target)) continue;
            ++counted;
            ++p.successShots;
            Hit(&p, *target, power, slot->m_weaponId, hit.m_chunkId);
        }
    }
    // Reached by every accepted shot, including a ray that hit nothing. The cooldown is kept per
    // slot, so firing one weapon does not hold up another.
    p.lastAttack[req->m_slotId] = m_now;
    ++p.shots;
    resp.m_bSuccess = true;
    // Fits a database count into the 16-bit answer: 40000 becomes 32767, anything below -1 becomes
    // -1 and a missing value becomes 0.
    const auto clamp16 = [](const Zoz2Od::VariantRef<int32_t>& c) {
        return static_cast<int16_t>(c ? std::clamp(c->Value(), -1, 32767) : 0);
    };
    // Both counts come straight from the weapon row; shots fired are not subtracted.
    resp.m_bulletsCount = clamp16(weapon.bullets_count);
    resp.m_storateBulletsCount = clamp16(weapon.bullets_storage);
    return Answer(r, resp);
}

// Takes the owner's report of where a projectile exploded, with one possible victim. A blast that
// caught several players arrives as several reports: the first removes the projectile for the
// clients, and later ones only add victims.
BattleApp::Response BattleApp::OnExplosion(Fighter& p, const Net::OperationRequest& r) {
    auto req = Read<Op::CreateExplosion::Request>(r);
    if (!req || !InWorld(Vec3(req->m_fPosX, req->m_fPosY, req->m_fPosZ)))
        return Refuse(r, ReturnCode::InvalidOperationParameter, "bad request", "unusable CreateExplosion");
    auto it = m_bullets.find(req->m_bulletItemId);
    // Only the owner of a projectile the server made reports it, with its weapon.
    if (req->m_itemId != p.itemId || it == m_bullets.end() || it->second.casterItemId != p.itemId ||
        it->second.weaponId != req->m_weaponDbId)
        return Refuse(r, ReturnCode::ItemAccessDenied, "bad request",
                      "CreateExplosion for no projectile of its own");
    Bullet& b = it->second;
    DestroyBullet(b);
    // A negative target id reports an explosion that hit nobody.
    if (req->m_targetItemId >= 0 && Running() && b.victims.size() < BattleServer::kMaxHitsPerAttack) {
        Fighter* target = ByItem(req->m_targetItemId);
        // The victim is recorded last, once all other checks have passed, so a rejected report
        // does not block a later valid one for the same target.
        if (target && target->state == Ev::EItemStates::Idle && Enemies(p, *target) &&
            ExplosionHitPlausible(b, Vec3(req->m_fPosX, req->m_fPosY, req->m_fPosZ), *target) &&
            b.victims.insert(target->itemId).second) {
            ++p.successShots;
            // This hit may end the round, and EndRound clears m_bullets, which destroys the bullet
            // b refers to. The power and weapon id are passed by value, and b must not be used
            // after this call.
            Hit(&p, *target, b.power, b.weaponId, 0);
        }
    }
    return Answer(r, Op::CreateExplosion::Response{});
}

// Takes hit points from the target, tells everyone the new hp, then tells the two involved about
// the damage, and kills at 0. Callers check beforehand that the target is alive and the round is
// running.
void BattleApp::Hit(Fighter* caster, Fighter& target, int32_t damage, int32_t weaponId, uint8_t chunk) {
    if (damage <= 0) return;
    // Limited to what is left, so hp stops at 0: 70 damage against 50 hp deals 50.
    const int32_t dealt = std::min(damage, target.hp);
    target.hp -= dealt;
    if (caster) caster->damageDealt += dealt;
    ++target.revision;
    ItemCustomProperties changed;
    changed.SetInt("hp", target.hp);
    SendAll(Ev::ItemPropertiesChanged(static_cast<uint8_t>(Ev::EItemType::Avatar), target.itemId,
                                      target.revision, changed));
    // The event's damage field is 16 bits wide, so a larger amount is shown as 32767 while the hp
    // lost is the full amount. A hit without a caster carries -1.
    Ev::Sv2Cl_DamageInfo info(caster ? caster->itemId : -1, chunk,
                              static_cast<int16_t>(std::min<int32_t>(dealt, 32767)), 0.0f, 0.0f,
                              target.itemId);
    Send(target, info);
    // Someone who hurts himself has already been told as the target.
    if (caster && caster != &target) Send(*caster, info);
    if (target.hp <= 0) Kill(caster, target, weaponId);
}

// Called from Hit once hp is 0. The victim's state and deaths go out first, then the killer's
// count, the kill notice and the score. The limit is tested last, so clients have heard all about
// the deciding kill before GameEnd.
void BattleApp::Kill(Fighter* killer, Fighter& victim, int32_t weaponId) {
    const auto avatar = static_cast<uint8_t>(Ev::EItemType::Avatar);
    victim.state = Ev::EItemStates::Death;
    // Step brings the victim back at the first step that reaches this time; with a delay of 0 that
    // can be Step(0).
    victim.respawnAt = m_now + m_config.spawnDelay;
    ++victim.deads;
    SendAll(Ev::ItemChangeState(victim.itemId, avatar, static_cast<int32_t>(Ev::EItemStates::Death),
                                static_cast<int32_t>(Ev::EItemStates::Idle)));
    ++victim.revision;
    ItemCustomProperties dead;
    dead.SetInt(Base::Property_ItemDeads, victim.deads);
    SendAll(Ev::ItemPropertiesChanged(avatar, victim.itemId, victim.revision, dead));
    // A kill without a killer, or of oneself, adds a death but no kill, and so no score.
    if (killer && killer != &victim) {
        ++killer->kills;
        ++killer->revision;
        ItemCustomProperties kills;
        kills.SetInt(Base::Property_ItemKills, killer->kills);
        SendAll(Ev::ItemPropertiesChanged(avatar, killer->itemId, killer->revision, kills));
    }
    ItemCustomProperties notice;
    notice.SetString("killer", killer ? killer->ticket.name : std::string());
    notice.SetString("target", victim.ticket.name);
    notice.SetInt("wid", weaponId);
    RulesEvent(static_cast<int32_t>(Base::EEvents::ON_KILL), notice);
    // The first id of the range each rule set uses for its own events, so the same number means
    // new ranks in a deathmatch and a new score in the team modes below.
    const auto own = static_cast<int32_t>(Base::EEvents::_CHILDS_EVENTS_BEGIN);
    if (m_config.rules == EGameRules::DEATHMATCH) {
        RulesEvent(own, {});  // ON_CHANGE_RANKS
    } else if (m_config.rules != EGameRules::TEAM_BATTLE_ROYALE && m_config.rules != EGameRules::UNDEFINED) {
        ItemCustomProperties score;  // ON_CHANGE_SCORE
        score.SetInt("score1", TeamScore(1));
        score.SetInt("score2", TeamScore(2));
        RulesEvent(own, score);
    }
    // A deathmatch compares the killer's own kills with the limit, the other rules those of the
    // whole team.
    if (m_config.scoreLimit > 0 && killer) {
        const int32_t score =
            m_config.rules == EGameRules::DEATHMATCH ? killer->kills : TeamScore(killer->ticket.team);
        if (score >= m_config.scoreLimit) EndRound();
    }
}

// Brings a dead player back at the next spawn point with full hp. Clients get the state change,
// then the teleport, then the hp, and everyone is told, the player included.
void BattleApp::Respawn(Fighter& p) {
    const auto avatar = static_cast<uint8_t>(Ev::EItemType::Avatar);
    const auto spawn = NextSpawn();
    p.state = Ev::EItemStates::Idle;
    p.hp = p.hpMax;
    p.position = spawn.position;
    p.rotation = spawn.rotation;
    SendAll(Ev::ItemChangeState(p.itemId, avatar, static_cast<int32_t>(Ev::EItemStates::Idle),
                                static_cast<int32_t>(Ev::EItemStates::Death)));
    SendAll(Ev::ItemTeleport(avatar, p.itemId, p.position.x, p.position.y, p.position.z, p.rotation));
    ++p.revision;
    ItemCustomProperties hp;
    hp.SetInt("hp", p.hp);
    SendAll(Ev::ItemPropertiesChanged(avatar, p.itemId, p.revision, hp));
}

// Closes the round once, whether time, score or EndBattle brought it about; a second call returns
// at once. It sends everyone the same table and then each connected player his own line. The
// caller holds the lock, and any reference into m_bullets is invalid afterwards.
void BattleApp::EndRound() {
    if (m_ended) return;
    m_ended = true;
    for (auto& [id, b] : m_bullets) DestroyBullet(b);
    m_bullets.clear();
    const bool dm = m_config.rules == EGameRules::DEATHMATCH;
    const int32_t s1 = TeamScore(1), s2 = TeamScore(2);
    // -1 stands for no winning team: a deathmatch or a draw.
    const int32_t winnerTeam = dm || s1 == s2 ? -1 : (s1 > s2 ? 1 : 2);
    // Places: most kills first, then fewest deaths, then entry order.
    std::vector<Fighter*> ranked;
    // Players who left are ranked too, and their rows are marked as having left the game.
    for (auto& p : m_players) ranked.push_back(&p);
    // With equal kills, 3 kills and 0 deaths rank above 3 kills and 1 death. The sort must be
    // stable, as that is what leaves full ties in entry order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Fighter* a, const Fighter* b) {
        return a->kills != b->kills ? a->kills > b->kills : a->deads < b->deads;
    });
    Ev::GameEnd end(winnerTeam, s1, s2);
    end.m_resultsV2.emplace();
    std::map<const Fighter*, Ev::PlayerGameResult> own;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const Fighter& p = *ranked[i];
        // First place in a deathmatch wins only with at least one kill, so a round without kills
        // has no winner.
        const bool winner = dm ? i == 0 && p.kills > 0 : p.ticket.team == winnerTeam;
        Ev::GameEndPlayerResult row;
        row.m_accountId = p.ticket.accountId;
        // A winner with 3 kills gets 10 * 3 + 50 = 80 golds and 20 * 3 + 100 = 160 xp.
        row.m_golds = 10 * p.kills + (winner ? 50 : 0);
        row.m_xp = 20 * p.kills + (winner ? 100 : 0);
        row.m_kills = p.kills;
        row.m_death = p.deads;
        row.m_winner = winner;
        row.m_damage = p.damageDealt;
        row.m_shots = p.shots;
        row.m_successShots = p.successShots;
        row.m_place = static_cast<int32_t>(i) + 1;
        row.m_teamId = p.ticket.team;
        row.m_playerLvl = 1;
        row.m_leaveGame = !p.connected;
        row.m_name = p.ticket.name;
        // Filled from the row before the next statement moves it away. The keys are addresses of
        // rows in m_players, which do not change.
        own[&p] = Ev::PlayerGameResult(p.kills, row.m_golds, 0, row.m_xp, row.m_place);
        end.m_resultsV2->push_back(std::move(row));
    }
    SendAll(end);
    for (auto& p : m_players)
        if (p.connected) Send(p, own[&p]);
}

// Moves the battle on by the given seconds; 0 is allowed and handles whatever is already due. The
// clock runs on after the round has ended, but nothing else happens then. A long step is not split
// up, so everything due within it happens at its final time.
void BattleApp::Step(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) throw std::invalid_argument("Step: seconds must be >= 0");
    std::lock_guard lock(m_mutex);
    m_now += seconds;
    if (m_ended) return;
    for (auto it = m_bullets.begin(); it != m_bullets.end();) {
        // Takes out exploded projectiles as well, which frees their place in the owner's limit.
        // erase returns the next entry, so the loop goes on without using a dead iterator.
        if (it->second.endsAt <= m_now) {
            DestroyBullet(it->second);
            it = m_bullets.erase(it);
        } else {
            ++it;
        }
    }
    // Before the round starts only the clock moves; StartRound takes its start time from it.
    if (!Running()) return;
    for (auto& p : m_players)
        if (p.connected && p.state == Ev::EItemStates::Death && p.respawnAt <= m_now) Respawn(p);
    // Comes after the respawns, so a step that reaches both brings players back and then ends the
    // round. A round of 60 s started at 5 ends at 65.
    if (m_now - m_startedAt >= m_config.roundTime) EndRound();
}

// Called by the peer on disconnect. A connection that did not enter has no row and is ignored.
// Neither the round's state nor the score changes, even when the last player goes.
void BattleApp::OnLeft(uint64_t session) {
    std::lock_guard lock(m_mutex);
    Fighter* p = BySession(session);
    if (!p) return;
    // Cleared before anything is sent, so the events below go only to those still there.
    p->connected = false;
    p->peer.reset();
    // The leaver's projectiles vanish for the clients at once, while their entries remain until
    // Step expires them or the round ends.
    for (auto& [id, b] : m_bullets)
        if (b.casterItemId == p->itemId) DestroyBullet(b);
    SendAll(Ev::ItemDestroyed(p->itemId, static_cast<uint8_t>(Ev::EItemType::Avatar)));
}

// Copies every row under the lock, leavers included, in entry order. The values are listed by
// position, so their order has to match the fields of BattlePlayerView.
std::vector<BattlePlayerView> BattleApp::Players() const {
    std::lock_guard lock(m_mutex);
    std::vector<BattlePlayerView> out;
    for (const auto& p : m_players)
        out.push_back({p.ticket.accountId, p.itemId, p.ticket.name, p.ticket.team, p.hp, p.hpMax, p.kills,
                       p.deads, static_cast<int32_t>(p.state), p.revision, p.position, p.rotation,
                       p.connected, p.aiRequests});
    return out;
}

// Takes no lock of its own, because Players already does and the mutex cannot be locked twice.
// After a player comes back, this gives the new row and not the old one.
std::optional<BattlePlayerView> BattleApp::Player(int32_t accountId) const {
    std::optional<BattlePlayerView> found;
    for (auto& p : Players())
        if (p.accountId == accountId) found = p;  // the latest entry of that account
    return found;
}

// Sends an event the test made up, without touching the battle's own state. Returns 1 if it was
// sent, 0 if the account is not connected or the send failed.
int BattleApp::PushTo(int32_t accountId, const Ev::Data& event) {
    std::lock_guard lock(m_mutex);
    Fighter* p = ByAccount(accountId);
    return p && SendTo(*p, event.EventDataId(), event.To()) ? 1 : 0;
}

int BattleApp::PushToAll(const Ev::Data& event) {
    std::lock_guard lock(m_mutex);
    return SendAll(event);
}

// Lets a test deal damage directly, past the weapon, cooldown, team and wall checks, but with the
// usual events and a possible kill. It returns false and does nothing when the target is absent or
// dead, the round is not running or the damage is not positive. A negative or unconnected caster
// account counts as no caster.
bool BattleApp::Damage(int32_t targetAccountId, int32_t damage, int32_t casterAccountId, int32_t weaponId) {
    std::lock_guard lock(m_mutex);
    Fighter* target = ByAccount(targetAccountId);
    if (!target || target->state != Ev::EItemStates::Idle || !Running() || damage <= 0) return false;
    Fighter* caster = casterAccountId >= 0 ? ByAccount(casterAccountId) : nullptr;
    Hit(caster, *target, damage, weaponId, 0);
    return true;
}

// ---- BattleServer ----

class BattleServer::Host : public PolledServer<BattleApp> {
public:
    Host(std::shared_ptr<BattleApp> app, int maxClients, int port)
        : PolledServer(std::move(app), maxClients, port) {}
};

// Validates, builds the app and opens the port, in that order, and throws if either check fails.
// The port and slot count are read first, because the config is moved into the app.
std::unique_ptr<BattleServer> BattleServer::Start(BattleConfig config) {
    config.Validate();
    const int port = config.port;
    // A few slots beyond the players, so a refused client does not take a seat's.
    const int slots = config.maxPlayers + 4;
    auto app = std::make_shared<BattleApp>(std::move(config));
    auto host = std::make_unique<Host>(app, slots, port);
    if (host->Port() <= 0) throw std::runtime_error("battle server: cannot open the port");
    return std::unique_ptr<BattleServer>(new BattleServer(std::move(app), std::move(host)));
}

BattleServer::BattleServer(std::shared_ptr<BattleApp> app, std::unique_ptr<Host> host)
    : m_app(std::move(app)), m_host(std::move(host)) {}
BattleServer::~BattleServer() {
    // Shuts the host down explicitly while this object still holds the app.
    m_host.reset();
}

// The port actually in use, which a test needs when the config asked for 0.
int BattleServer::Port() const {
    return m_host->Port();
}
// The same ticket object that OnEnter redeems from, so seats issued here are valid for entering.
BattleTickets& BattleServer::Tickets() {
    return *m_app->Config().tickets;
}
const BattleConfig& BattleServer::Config() const {
    return m_app->Config();
}
void BattleServer::Step(double seconds) {
    m_app->Step(seconds);
}
double BattleServer::Now() const {
    return m_app->Now();
}
std::vector<BattlePlayerView> BattleServer::Players() const {
    return m_app->Players();
}
std::optional<BattlePlayerView> BattleServer::Player(int32_t accountId) const {
    return m_app->Player(accountId);
}
int32_t BattleServer::RulesState() const {
    return m_app->RulesState();
}
bool BattleServer::Ended() const {
    return m_app->Ended();
}
std::pair<int32_t, int32_t> BattleServer::TeamScores() const {
    return m_app->TeamScores();
}
std::vector<SentEvent> BattleServer::Sent() const {
    return m_app->Sent();
}
std::size_t BattleServer::RefusedCount() const {
    return m_app->RefusedCount();
}
std::size_t BattleServer::RejectedHits() const {
    return m_app->RejectedHits();
}
int BattleServer::PushTo(int32_t accountId, const Ev::Data& event) {
    return m_app->PushTo(accountId, event);
}
int BattleServer::PushToAll(const Ev::Data& event) {
    return m_app->PushToAll(event);
}
bool BattleServer::Damage(int32_t targetAccountId, int32_t damage, int32_t casterAccountId,
                          int32_t weaponId) {
    return m_app->Damage(targetAccountId, damage, casterAccountId, weaponId);
}
void BattleServer::EndBattle() {
    m_app->EndBattle();
}

}  // namespace RcTest
