#pragma once
// Game-server events about one replicated item: it appears, moves, aims,
// changes state or properties, leaves. Item types are EItemType values held
// in a byte; rotations and rolls are degrees about the vertical axis.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/events/Data.h"
#include "model/events/EquipmentRecords.h"
#include "model/events/EventEnums.h"
#include "model/events/ItemCustomProperties.h"
#include "model/world/Vec3.h"

namespace MMO::Common::Events {

class NewObjectInVisibleArea : public EventRecord<NewObjectInVisibleArea, EDataType::NewObjectInVisibleArea> {
public:
    int32_t m_iGuid = 0;
    int32_t m_iDbId = 0;
    float m_fPositionX = 0.0f;
    float m_fPositionY = 0.0f;
    float m_fPositionZ = 0.0f;
    float m_fRotation = 0.0f;
    VORB_RECORD(NewObjectInVisibleArea, m_iGuid, m_iDbId, m_fPositionX, m_fPositionY, m_fPositionZ,
                m_fRotation)
};

class ItemDestroyed : public EventRecord<ItemDestroyed, EDataType::ItemDestroyed> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;

    ItemDestroyed() = default;
    ItemDestroyed(int32_t itemId, uint8_t itemType) : m_itemId(itemId), m_itemType(itemType) {}
    VORB_RECORD(ItemDestroyed, m_itemId, m_itemType)
};

// An item's replicated start state, carried by ItemSubscribed.
struct ItemReplicationSnapshot {
    uint8_t m_state = 0;            // EItemStates value
    int32_t m_id = 0;               // projectile: its bullet row id
    int32_t m_casterId = 0;         // projectile: the firing avatar's item id
    int32_t m_weaponId = 0;         // weapon row id (the projectile's, or the dropped weapon)
    int32_t m_slotId = 0;           // projectile: the caster's weapon slot
    int32_t m_targetId = 0;         // projectile: target avatar's item id; negative = none
    std::optional<Vec3> m_forward;  // projectile: start direction
    uint8_t m_aiType = 0;           // avatar: EAiType value
    VORB_RECORD(ItemReplicationSnapshot, m_state, m_id, m_casterId, m_weaponId, m_slotId, m_targetId,
                m_forward, m_aiType)
};

class ItemSubscribed : public EventRecord<ItemSubscribed, EDataType::ItemSubscribed> {
public:
    int32_t m_itemId = 0;
    uint8_t m_itemType = 0;
    float m_positionX = 0.0f;
    float m_positionY = 0.0f;
    float m_positionZ = 0.0f;
    float m_rotation = 0.0f;
    // A receiver whose copy has another revision fetches the properties again.
    int32_t m_propertiesRevision = 0;
    // The avatar the item belongs to.
    int32_t m_avatarsItemId = 0;
    std::optional<ItemReplicationSnapshot> m_replication;
    // An avatar's equipment; absent for other items.
    std::shared_ptr<ItemVehicleStorageInitData> m_equipment;

    ItemSubscribed() = default;
    // position is x, y, z.
    ItemSubscribed(int32_t itemId, uint8_t itemType, const std::array<float, 3>& position, float rotation,
                   int32_t propertiesRevision, int32_t avatarsItemId,
                   std::optional<ItemReplicationSnapshot> replication,
                   std::shared_ptr<ItemVehicleStorageInitData> equipment)
        : m_itemId(itemId),
          m_itemType(itemType),
          m_positionX(position[0]),
          m_positionY(position[1]),
          m_positionZ(position[2]),
          m_rotation(rotation),
          m_propertiesRevision(propertiesRevision),
          m_avatarsItemId(avatarsItemId),
          m_replication(std::move(replication)),
          m_equipment(std::move(equipment)) {}
    VORB_RECORD(ItemSubscribed, m_itemId, m_itemType, m_positionX, m_positionY, m_positionZ, m_rotation,
                m_propertiesRevision, m_avatarsItemId, m_replication, m_equipment)
};

class ItemUnsubscribed : public EventRecord<ItemUnsubscribed, EDataType::ItemUnsubscribed> {
public:
    int32_t m_interestAreaId = 0;
    int32_t m_itemId = 0;
    uint8_t m_itemType = 0;

    ItemUnsubscribed() = default;
    ItemUnsubscribed(int32_t interestAreaId, int32_t itemId, uint8_t itemType)
        : m_interestAreaId(interestAreaId), m_itemId(itemId), m_itemType(itemType) {}
    VORB_RECORD(ItemUnsubscribed, m_interestAreaId, m_itemId, m_itemType)
};

class WorldExited : public EventRecord<WorldExited, EDataType::WorldExited> {
public:
    std::string m_strWorldName;

    WorldExited() = default;
    explicit WorldExited(std::string worldName) : m_strWorldName(std::move(worldName)) {}
    VORB_RECORD(WorldExited, m_strWorldName)
};

// One movement step of an avatar, as relayed from its mover.
class ItemMoved : public EventRecord<ItemMoved, EDataType::ItemMoved> {
public:
    int32_t m_itemId = -1;
    // Position after the step; a step that arrives without one moves nothing.
    std::optional<Vec3> m_position = Vec3();
    float m_roll = 0.0f;  // heading, degrees
    float m_dt = 0.0f;    // step duration as the mover reported it

    ItemMoved() = default;
    ItemMoved(int32_t itemId, std::optional<Vec3> position, float roll, float dt)
        : m_itemId(itemId), m_position(position), m_roll(roll), m_dt(dt) {}
    VORB_RECORD(ItemMoved, m_itemId, m_position, m_roll, m_dt)
};

class ItemLookToPoint : public EventRecord<ItemLookToPoint, EDataType::ItemLookToPoint> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;
    float m_fTargetX = 0.0f;
    float m_fTargetY = 0.0f;
    float m_fTargetZ = 0.0f;

    ItemLookToPoint() = default;
    ItemLookToPoint(uint8_t itemType, int32_t itemId, float x, float y, float z)
        : m_itemId(itemId), m_itemType(itemType), m_fTargetX(x), m_fTargetY(y), m_fTargetZ(z) {}
    VORB_RECORD(ItemLookToPoint, m_itemId, m_itemType, m_fTargetX, m_fTargetY, m_fTargetZ)
};

// States are EItemStates values.
class ItemChangeState : public EventRecord<ItemChangeState, EDataType::ItemChangeState> {
public:
    int32_t m_itemId = 0;
    uint8_t m_itemType = 0;
    int32_t m_iNewState = 0;
    int32_t m_iOldState = 0;

    ItemChangeState() = default;
    ItemChangeState(int32_t itemId, uint8_t itemType, int32_t newState, int32_t oldState)
        : m_itemId(itemId), m_itemType(itemType), m_iNewState(newState), m_iOldState(oldState) {}
    VORB_RECORD(ItemChangeState, m_itemId, m_itemType, m_iNewState, m_iOldState)
};

class ItemTeleport : public EventRecord<ItemTeleport, EDataType::ItemTeleport> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;
    float m_fTargetX = 0.0f;
    float m_fTargetY = 0.0f;
    float m_fTargetZ = 0.0f;
    float m_fRotation = 0.0f;

    ItemTeleport() = default;
    ItemTeleport(uint8_t itemType, int32_t itemId, float x, float y, float z, float rotation)
        : m_itemId(itemId),
          m_itemType(itemType),
          m_fTargetX(x),
          m_fTargetY(y),
          m_fTargetZ(z),
          m_fRotation(rotation) {}
    VORB_RECORD(ItemTeleport, m_itemId, m_itemType, m_fTargetX, m_fTargetY, m_fTargetZ, m_fRotation)
};

// The whole property table; the receiver replaces its own (for its own
// avatar only when the revision is newer). Without a table the receiver keeps
// the one it has.
class ItemProperties : public EventRecord<ItemProperties, EDataType::ItemProperties> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;
    int32_t m_revisionId = 0;
    std::optional<ItemCustomProperties> m_properties = ItemCustomProperties();

    ItemProperties() = default;
    ItemProperties(uint8_t itemType, int32_t itemId, int32_t revisionId,
                   std::optional<ItemCustomProperties> properties)
        : m_itemId(itemId),
          m_itemType(itemType),
          m_revisionId(revisionId),
          m_properties(std::move(properties)) {}
    VORB_RECORD(ItemProperties, m_itemId, m_itemType, m_revisionId, m_properties)
};

// Only the changed properties; the receiver merges them into its table.
class ItemPropertiesChanged : public EventRecord<ItemPropertiesChanged, EDataType::ItemPropertiesChanged> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;
    int32_t m_revisionId = 0;
    ItemCustomProperties m_newValues;

    ItemPropertiesChanged() = default;
    ItemPropertiesChanged(uint8_t itemType, int32_t itemId, int32_t revisionId,
                          ItemCustomProperties newValues)
        : m_itemId(itemId),
          m_itemType(itemType),
          m_revisionId(revisionId),
          m_newValues(std::move(newValues)) {}
    VORB_RECORD(ItemPropertiesChanged, m_itemId, m_itemType, m_revisionId, m_newValues)
};

class ItemSynchPos : public EventRecord<ItemSynchPos, EDataType::ItemSynchPos> {
public:
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_r = 0.0f;

    ItemSynchPos() = default;
    ItemSynchPos(float x, float y, float z, float r) : m_x(x), m_y(y), m_z(z), m_r(r) {}
    VORB_RECORD(ItemSynchPos, m_x, m_y, m_z, m_r)
};

class ItemJump : public EventRecord<ItemJump, EDataType::ItemJump> {
public:
    int32_t m_itemId = -1;
    uint8_t m_itemType = 0;

    ItemJump() = default;
    ItemJump(uint8_t itemType, int32_t itemId) : m_itemId(itemId), m_itemType(itemType) {}
    VORB_RECORD(ItemJump, m_itemId, m_itemType)
};

class ItemChangeWeaponInSlot : public EventRecord<ItemChangeWeaponInSlot, EDataType::ItemChangeWeaponInSlot> {
public:
    int32_t m_itemId = 0;
    int32_t m_slot = 0;  // slot id in the avatar's inventory
    // The slot's new content; absent when the slot is emptied.
    std::shared_ptr<ItemEquipmentSlotInfo> m_value;

    ItemChangeWeaponInSlot() = default;
    ItemChangeWeaponInSlot(int32_t itemId, int32_t slot, std::shared_ptr<ItemEquipmentSlotInfo> value)
        : m_itemId(itemId), m_slot(slot), m_value(std::move(value)) {}
    VORB_RECORD(ItemChangeWeaponInSlot, m_itemId, m_slot, m_value)
};

class ItemWeaponChangeState : public EventRecord<ItemWeaponChangeState, EDataType::ItemWeaponChangeState> {
public:
    int32_t m_itemId = 0;
    int32_t m_slot = 0;
    uint8_t m_state = 0;             // EWeaponState value
    int32_t m_bullets = 0;           // rounds loaded
    int32_t m_bulletsInStorage = 0;  // rounds in reserve

    ItemWeaponChangeState() = default;
    ItemWeaponChangeState(int32_t itemId, int32_t slot, uint8_t state, int32_t bullets,
                          int32_t bulletsInStorage)
        : m_itemId(itemId),
          m_slot(slot),
          m_state(state),
          m_bullets(bullets),
          m_bulletsInStorage(bulletsInStorage) {}
    VORB_RECORD(ItemWeaponChangeState, m_itemId, m_slot, m_state, m_bullets, m_bulletsInStorage)
};

}  // namespace MMO::Common::Events
