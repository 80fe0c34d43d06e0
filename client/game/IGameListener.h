#pragma once
// What the game-server connection reports to its owner (the game singleton).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/net/StatusCode.h"
#include "model/world/PropertyValue.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Events {
class Sv2Cl_DamageInfo;
class PlayerGameResult;
}  // namespace MMO::Common::Events

namespace MMO::Client::Vantor {

namespace World::Objects {
class SceneObjectWrapper;
}

namespace World::Rules {
// One row of the end-of-game results.
struct PlayerInfo {
    int32_t AvatarId = 0;
    std::optional<std::string> Name;  // none: the avatar's "name" is not a string
    int32_t Kills = 0;
    int32_t Deads = 0;
    int32_t Golds = 0;
    int32_t Team = 0;
    int32_t Xp = 0;
    bool operator==(const PlayerInfo&) const = default;
};
}  // namespace World::Rules

class NetGame;
class Item;
class AvatarItem;
namespace Items {
class Inventory;
}

class IGameListener {
public:
    virtual ~IGameListener() = default;
    // Nothing consults it.
    virtual bool IsDebugLogEnabled() { return false; }
    virtual void LogDebug(NetGame& game, const std::string& text) = 0;
    virtual void LogError(NetGame& game, const std::string& text) = 0;
    // The transport connected; the Connected state is active.
    virtual void OnConnect(NetGame& game) = 0;
    // The local avatar's first full property set arrived; templateName is empty.
    virtual void OnSpawnLocalPlayer(NetGame& game, Item& item, const std::string& templateName,
                                    const MMO::Common::Vec3& position) {
        (void)game, (void)item, (void)templateName, (void)position;
    }
    virtual void OnDisconnect(NetGame& game, MMO::Network::StatusCode statusCode) = 0;
    virtual void OnItemAdded(NetGame& game, const std::shared_ptr<Item>& item) { (void)game, (void)item; }
    virtual void OnItemRemoved(NetGame& game, const std::shared_ptr<Item>& item) { (void)game, (void)item; }
    // A level object started.
    virtual void OnSceneObjectAdded(World::Objects::SceneObjectWrapper& so) { (void)so; }
    // A kill notice of the mode rules; a name that was not a string is none.
    virtual void ShowKillInfo(NetGame& game, const std::optional<std::string>& killer,
                              const std::optional<std::string>& target, int32_t weaponId) {
        (void)game, (void)killer, (void)target, (void)weaponId;
    }
    // The mode rules' end-of-game report: the rows of the avatars still known.
    virtual void OnGameEnd(int32_t winnerTeam, const std::vector<World::Rules::PlayerInfo>& players) {
        (void)winnerTeam, (void)players;
    }
    virtual void OnGameRulerEvent(NetGame& game, int32_t eventId,
                                  const MMO::Common::PropertyTable& parameters) {
        (void)game, (void)eventId, (void)parameters;
    }
    virtual void OnGameRulesPropertyChanged(NetGame& game, const std::string& name,
                                            const MMO::Common::PropertyValue& value) {
        (void)game, (void)name, (void)value;
    }
    virtual void OnPlayerDamageInfo(Item* caster, const MMO::Common::Events::Sv2Cl_DamageInfo& data) {
        (void)caster, (void)data;
    }
    virtual void OnPlayerGameResult(NetGame& game, const MMO::Common::Events::PlayerGameResult& data) {
        (void)game, (void)data;
    }
    // The inventory of an avatar's vehicle storage; null: a plain Items::Inventory.
    virtual std::shared_ptr<Items::Inventory> CreateInventory(AvatarItem& owner) {
        (void)owner;
        return nullptr;
    }
};

}  // namespace MMO::Client::Vantor
