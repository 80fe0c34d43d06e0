#pragma once
// Game-server events about the battle and its players: hits, bot orders,
// the player's own avatar and result, emojis.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/events/Data.h"
#include "model/events/EquipmentRecords.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Events {

class Sv2Cl_ShowEmoji : public EventRecord<Sv2Cl_ShowEmoji, EDataType::Sv2Cl_ShowEmoji> {
public:
    int32_t m_itemId = 0;
    std::string m_emoji;  // the emoji's name

    Sv2Cl_ShowEmoji() = default;
    Sv2Cl_ShowEmoji(int32_t itemId, std::string emoji) : m_itemId(itemId), m_emoji(std::move(emoji)) {}
    VORB_RECORD(Sv2Cl_ShowEmoji, m_itemId, m_emoji)
};

// The receiving player's own result.
class PlayerGameResult : public EventRecord<PlayerGameResult, EDataType::PlayerGameResult> {
public:
    int32_t m_kills = 0;
    int32_t m_addGolds = 0;
    int32_t m_addMoney = 0;
    int32_t m_addXp = 0;
    int32_t m_place = 0;

    PlayerGameResult() = default;
    PlayerGameResult(int32_t kills, int32_t addGolds, int32_t addMoney, int32_t addXp, int32_t place)
        : m_kills(kills), m_addGolds(addGolds), m_addMoney(addMoney), m_addXp(addXp), m_place(place) {}
    VORB_RECORD(PlayerGameResult, m_kills, m_addGolds, m_addMoney, m_addXp, m_place)
};

// A hit. The rewards are the caster's totals so far in this battle.
class Sv2Cl_DamageInfo : public EventRecord<Sv2Cl_DamageInfo, EDataType::Sv2Cl_DamageInfo> {
public:
    int32_t casterItemId = 0;  // negative = none
    uint8_t chunkId = 0;       // the hit part
    int16_t damage = 0;
    float rewardXp = 0.0f;
    float rewardGold = 0.0f;
    int32_t targetItemId = 0;

    Sv2Cl_DamageInfo() = default;
    Sv2Cl_DamageInfo(int32_t casterItemId_, uint8_t chunkId_, int16_t damage_, float rewardXp_,
                     float rewardGold_, int32_t targetItemId_)
        : casterItemId(casterItemId_),
          chunkId(chunkId_),
          damage(damage_),
          rewardXp(rewardXp_),
          rewardGold(rewardGold_),
          targetItemId(targetItemId_) {}
    VORB_RECORD(Sv2Cl_DamageInfo, casterItemId, chunkId, damage, rewardXp, rewardGold, targetItemId)
};

// The parts of Sv2Cl_AiChangeState, declared before it so that their
// defaults are usable inside it.
namespace AiChangeStateParts {
struct NewNavPoint {
    int32_t navPointId = 0;
    std::optional<Vec3> navTargetPoint;
    VORB_RECORD(NewNavPoint, navPointId, navTargetPoint)
};
struct NewTarget {
    int32_t targetItemId = 0;  // the avatar to attack; negative = none
    VORB_RECORD(NewTarget, targetItemId)
};
struct NewPath {
    std::optional<std::vector<Vec3>> path;
    VORB_RECORD(NewPath, path)
};
}  // namespace AiChangeStateParts

// New orders for a bot. Each part is absent when it does not change.
class Sv2Cl_AiChangeState : public EventRecord<Sv2Cl_AiChangeState, EDataType::Sv2Cl_AiChangeState> {
public:
    using NewNavPoint = AiChangeStateParts::NewNavPoint;
    using NewTarget = AiChangeStateParts::NewTarget;
    using NewPath = AiChangeStateParts::NewPath;

    int32_t itemId = 0;
    int32_t messageId = 0;  // repeated by the client in its next bot request
    std::optional<NewNavPoint> newNavPoint;
    std::optional<NewTarget> newTarget;
    std::optional<NewPath> newPath;
    // The bot's position on the server; absent when the server gives none.
    std::optional<Vec3> svPos = Vec3();

    Sv2Cl_AiChangeState() = default;
    Sv2Cl_AiChangeState(int32_t itemId_, int32_t messageId_, std::optional<NewNavPoint> newNavPoint_,
                        std::optional<NewTarget> newTarget_, std::optional<NewPath> newPath_,
                        std::optional<Vec3> svPos_)
        : itemId(itemId_),
          messageId(messageId_),
          newNavPoint(std::move(newNavPoint_)),
          newTarget(std::move(newTarget_)),
          newPath(std::move(newPath_)),
          svPos(svPos_) {}
    VORB_RECORD(Sv2Cl_AiChangeState, itemId, messageId, newNavPoint, newTarget, newPath, svPos)
};

// The receiving player's own avatar enters the world.
class Sv2Cl_CreateOwnerActor : public EventRecord<Sv2Cl_CreateOwnerActor, EDataType::Sv2Cl_CreateOwnerActor> {
public:
    int32_t itemId = 0;
    // Start position; without one the avatar is not placed.
    std::optional<Vec3> position = Vec3();
    float rotation = 0.0f;  // degrees
    std::shared_ptr<ItemVehicleStorageInitData> equip;

    Sv2Cl_CreateOwnerActor() = default;
    Sv2Cl_CreateOwnerActor(int32_t itemId_, std::optional<Vec3> position_, float rotation_,
                           std::shared_ptr<ItemVehicleStorageInitData> equip_)
        : itemId(itemId_), position(position_), rotation(rotation_), equip(std::move(equip_)) {}
    VORB_RECORD(Sv2Cl_CreateOwnerActor, itemId, position, rotation, equip)
};

class Sv2Cl_PlayerChangedVehicleStorage
    : public EventRecord<Sv2Cl_PlayerChangedVehicleStorage, EDataType::Sv2Cl_PlayerChangedVehicleStorage> {
public:
    int32_t itemId = 0;
    std::shared_ptr<ItemVehicleStorageInitData> equip;  // the new equipment

    Sv2Cl_PlayerChangedVehicleStorage() = default;
    Sv2Cl_PlayerChangedVehicleStorage(int32_t itemId_, std::shared_ptr<ItemVehicleStorageInitData> equip_)
        : itemId(itemId_), equip(std::move(equip_)) {}
    VORB_RECORD(Sv2Cl_PlayerChangedVehicleStorage, itemId, equip)
};

}  // namespace MMO::Common::Events
