#pragma once
// A game server for tests that plays one battle by simple rules
// (docs/TEST-SERVERS.md, "The battle server"): it admits the players the
// reception side seated (BattleTickets), shows every player its own robot
// and the others', relays moves, looks and jumps, applies hits with the
// bullet rows' power, kills, respawns, keeps score and ends the round with
// the results. Its time is its own clock, moved only by Step, so a test
// decides when respawns and the round end happen. A test can also push any
// event itself and read the battle's state. It exists to test the client.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/Data.h"
#include "model/events/Data.h"
#include "model/world/EGameRules.h"
#include "model/world/Vec3.h"
#include "tests/support/server/BattleTickets.h"

namespace RcTest {

struct SpawnPoint {
    MMO::Common::Vec3 position;
    float rotation = 0.0f;  // degrees
};

// An axis-aligned box of the level that blocks shots (a wall).
struct Obstacle {
    MMO::Common::Vec3 min, max;
};

struct BattleConfig {
    // Bounds of the settings (Validate).
    static constexpr int kMaxPlayers = 32;
    static constexpr float kMaxSpawnDelay = 600.0f;
    static constexpr int kMaxRoundTime = 86400;
    static constexpr int kMaxScoreLimit = 10000;
    static constexpr std::size_t kMaxSpawnPoints = 64;
    static constexpr std::size_t kMaxRecordedEvents = 100000;
    static constexpr std::size_t kMaxObstacles = 65536;

    // Required: the seats the reception side issues.
    std::shared_ptr<BattleTickets> tickets;
    int port = 0;  // 0: a free one
    // The connection key the server admits; the client's build setting by default.
    std::string connectionKey;
    MMO::Common::World::EGameRules rules = MMO::Common::World::EGameRules::TEAM_DEATHMATCH;
    std::string worldName = "test_level";  // the EnterToWorld answer
    int maxPlayers = 8;                    // [Limit: 1..kMaxPlayers]
    int minPlayers = 1;                    // entered players that start the round [Limit: 1..maxPlayers]
    float spawnDelay = 3.0f;               // [Units: s] [Limit: 0..kMaxSpawnDelay]
    int roundTime = 300;                   // [Units: s] [Limit: 1..kMaxRoundTime]
    int scoreLimit = 20;                   // kills that end the round; 0: none [Limit: 0..kMaxScoreLimit]
    int32_t rulesObjectId = 1;             // the level's rules object of the mode
    // Hit points of every robot; 0: the robot row's hardness (with its
    // upgrade), kDefaultHp for a robot without a row. [Limit: >= 0]
    int32_t hp = 0;
    static constexpr int32_t kDefaultHp = 1000;
    // Taken in turn by every spawn; empty: DefaultSpawnPoints().
    std::vector<SpawnPoint> spawnPoints;
    // Attacks faster than the weapon row's cooldown are refused.
    bool enforceCooldown = true;
    // Clients decide what their shots hit; a reported hit counts only when
    // the shot starts near the shooter, the target is in the weapon's range
    // and no obstacle lies between (docs/TEST-SERVERS.md, "Damage").
    bool checkHits = true;
    // The level's walls for the line-of-sight check. [Limit: kMaxObstacles]
    std::vector<Obstacle> obstacles;
    // Events kept for Sent(), oldest dropped first. [Limit: 0..kMaxRecordedEvents]
    std::size_t maxRecordedEvents = 4096;
    // The content; null: the process-wide StaticDb.
    const MMO::DbProxy::StaticData::Data* db = nullptr;

    static std::vector<SpawnPoint> DefaultSpawnPoints();
    // Throws std::invalid_argument naming the first setting out of range.
    void Validate() const;
};

// A player as the server has it.
struct BattlePlayerView {
    int32_t accountId = 0;
    int32_t itemId = 0;
    std::string name;
    int32_t team = 0;
    int32_t hp = 0;
    int32_t hpMax = 0;
    int32_t kills = 0;
    int32_t deads = 0;
    int32_t state = 0;  // EItemStates value
    int32_t revision = 0;
    MMO::Common::Vec3 position;
    float rotation = 0.0f;
    bool connected = false;
    // Cl2Sv_AiRequest from this player's client (answered Ok, otherwise unread).
    int32_t aiRequests = 0;
};

// One event as the server sent it.
struct SentEvent {
    int32_t accountId;  // the receiver
    uint8_t code;       // EDataType value
    std::vector<uint8_t> body;
};

// A robot for a seat: the vehicle row vehicleId with, per (vehicle slot
// id, weapon row id), that weapon mounted. Item instance ids are made up.
std::shared_ptr<MMO::Common::Inventory::ItemVehicleStorageInitData> MakeRobot(
    int32_t vehicleId, const std::vector<std::pair<int32_t, int32_t>>& slotWeapons);

class BattleApp;

class BattleServer {
public:
    // Item ids of the robots start here; projectiles take ids of their own.
    static constexpr int32_t kFirstAvatarId = 1000;
    static constexpr int32_t kFirstBulletId = 500000;
    // Hits counted of one attack at most.
    static constexpr std::size_t kMaxHitsPerAttack = 32;
    // Projectiles of one player in flight at most.
    static constexpr std::size_t kMaxBulletsPerPlayer = 32;
    // Coordinates beyond this are refused. [Units: level units]
    static constexpr float kMaxCoordinate = 100000.0f;
    // Seconds a projectile is kept after its row's life time, for late reports.
    static constexpr double kBulletGrace = 2.0;
    // Hit checks: how far a shot's origin may lie from the shooter's last
    // reported position (moves arrive at a rate, the muzzle sits above the
    // feet), the slack on a weapon's range and an explosion's radius, and
    // the height of a robot's centre above its position. [Units: level units]
    static constexpr float kShotOriginSlack = 6.0f;
    static constexpr float kRangeSlack = 3.0f;
    static constexpr float kTargetCentreHeight = 1.5f;

    // Starts the server on 127.0.0.1 (config.port or a free one), polled by a
    // thread of its own. Throws std::invalid_argument for a bad config and
    // std::runtime_error when the port cannot be opened.
    static std::unique_ptr<BattleServer> Start(BattleConfig config);
    ~BattleServer();
    BattleServer(const BattleServer&) = delete;
    BattleServer& operator=(const BattleServer&) = delete;

    int Port() const;
    BattleTickets& Tickets();
    const BattleConfig& Config() const;

    // Moves the battle's clock on by seconds (>= 0) and runs what falls due:
    // respawns, the end of projectiles, the end of the round.
    void Step(double seconds);
    double Now() const;  // [Units: s] since Start

    // ---- state ----
    std::vector<BattlePlayerView> Players() const;  // in entry order
    std::optional<BattlePlayerView> Player(int32_t accountId) const;
    int32_t RulesState() const;  // Base::EStates value
    bool Ended() const;
    // score1 (team 1's kills), score2 (team 2's).
    std::pair<int32_t, int32_t> TeamScores() const;
    // Events sent, at most maxRecordedEvents of the latest.
    std::vector<SentEvent> Sent() const;
    // Requests refused (unknown seat, bad values, not admitted).
    std::size_t RefusedCount() const;
    // Reported hits the hit checks did not count.
    std::size_t RejectedHits() const;

    // ---- script ----
    // Sends event to one entered player / every one; how many took it.
    int PushTo(int32_t accountId, const MMO::Common::Events::Data& event);
    int PushToAll(const MMO::Common::Events::Data& event);
    // Applies damage to a living player as a hit would (caster -1: none);
    // false when the target is not alive in a running round.
    bool Damage(int32_t targetAccountId, int32_t damage, int32_t casterAccountId = -1, int32_t weaponId = 0);
    // Ends the round now (once).
    void EndBattle();

private:
    class Host;
    BattleServer(std::shared_ptr<BattleApp> app, std::unique_ptr<Host> host);
    std::shared_ptr<BattleApp> m_app;
    std::unique_ptr<Host> m_host;
};

}  // namespace RcTest
