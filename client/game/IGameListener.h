#pragma once
// What the game-server connection reports to its owner (the game singleton).
#include <memory>
#include <string>

#include "model/net/StatusCode.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Events {
class Sv2Cl_DamageInfo;
class PlayerGameResult;
}  // namespace MMO::Common::Events

namespace MMO::Client::Vantor {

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
