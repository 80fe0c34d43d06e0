#pragma once
// One item an account owns: a robot (vehicle), a weapon or a custom item
// (skin, hat). Shared by reference between the storage, the robots' slots and
// the screens; the servers store it as an `item` row.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/Data.h"
#include "model/serializer/VorbRecord.h"

namespace MMO::Common::Inventory {

class SItemInfo {
public:
    using OnChangedHandler = std::function<void(SItemInfo&)>;
    // A handler's identity: RemoveOnChanged takes what AddOnChanged gave.
    using OnChangedHandle = std::shared_ptr<const OnChangedHandler>;

    // The marker byte written for the change callback: 1 means "no callback".
    static constexpr uint8_t kNoCallbackMarker = 1;
    // Name of an item that is neither robot, weapon nor custom item.
    static constexpr const char* kUndefinedName = "{UNDEFINED}";

    int32_t m_id = 0;
    int32_t m_vehicleId = 0;       // vehicle.id when a robot; 0 or less otherwise
    int32_t m_upgradeLevel = 0;    // level in effect, or ~level while an upgrade to -level runs
    int32_t m_weaponId = 0;        // weapon.id when a weapon; 0 or less otherwise
    int32_t m_customItemId = 0;    // custom_item.id when a custom item; 0 or less otherwise
    int32_t m_count = 0;           // negative: owned outright; otherwise parts (robots, custom) or units
    int32_t m_skinId = 0;          // instance id of the custom item applied as skin; -1 none
    int32_t m_linkItemId = 0;      // instance id of the robot it is mounted on; -1 none
    int32_t m_linkItemSlotId = 0;  // vehicle_slots.id it is mounted in; 0 none

    // The change callback is local state: it is written as "no callback"
    // whatever is attached, so an item a screen listens to still travels. On
    // reading, marker 0 claims a callback that no bytes can carry and fails
    // the read; any other marker reads as none.
    VORB_MEMBERS(SItemInfo, VORB_PROP(onChanged, OnChangedMarker, SetOnChangedMarker), VORB_FIELD(m_id),
                 VORB_FIELD(m_vehicleId), VORB_FIELD(m_upgradeLevel), VORB_FIELD(m_weaponId),
                 VORB_FIELD(m_customItemId), VORB_FIELD(m_count), VORB_FIELD(m_skinId),
                 VORB_FIELD(m_linkItemId), VORB_FIELD(m_linkItemSlotId))

    // A robot's view of the item.
    struct VehicleRec {
        const SItemInfo* m_owner = nullptr;
        // vehicle.hardness plus add_hardness of the level in effect (nothing
        // added above the robot's maximum). A missing vehicle row throws
        // KeyNotFoundError.
        int32_t Hardness() const;
        int32_t Hardness(const DbProxy::StaticData::Data& db) const;
    };

    SItemInfo() = default;
    // Copies the nine columns of the same meaning, null or not (an absent
    // column gives 0); storage_id is not kept.
    explicit SItemInfo(const DbProxy::StaticData::item& row);

    // A new row: id is owerridId when above 0, else m_id; the kind ids, skin
    // and link are marked null when negative; storage_id is left absent.
    std::shared_ptr<DbProxy::StaticData::item> ToDbItem(int32_t owerridId) const;

    bool IsVehicle() const { return m_vehicleId > 0; }
    bool IsWeapon() const { return m_weaponId > 0; }
    bool IsCustom() const { return m_customItemId > 0; }
    // A weapon whose row has is_consumable above 0. A missing row throws.
    bool IsConsumable() const;
    bool IsConsumable(const DbProxy::StaticData::Data& db) const;

    // The level in effect: s for s >= 0, -s - 1 while an upgrade runs.
    int32_t CurrUpgradeLevel() const { return m_upgradeLevel ^ (m_upgradeLevel >> 31); }
    // |s + 1|: the level after s, or the level in effect while one runs.
    // Saturates at INT32_MAX, which no upgrade table reaches.
    int32_t NextUpgradeLevel() const;

    // Row name by kind, robot first, then weapon, then custom item; "{UNDEFINED}"
    // otherwise. A missing row throws; an absent name column gives "".
    std::string Name() const;
    std::string Name(const DbProxy::StaticData::Data& db) const;

    VehicleRec Vehicle() const { return VehicleRec{this}; }

    // Unmounts: no robot, slot 0.
    void ClearLink() {
        m_linkItemId = -1;
        m_linkItemSlotId = 0;
    }

    // Change handlers: several may be attached; each runs once per call, in
    // the order added. Handlers added or removed during a call take effect on
    // the next one.
    OnChangedHandle AddOnChanged(OnChangedHandler handler);
    void RemoveOnChanged(const OnChangedHandle& handle);
    bool HasOnChanged() const { return !m_onChanged.empty(); }
    void InvokeOnChangeCalls();

    // Whether the next level exists for the robot or weapon and the player's
    // level reaches its min_player_level. False for other items, above the
    // maximum, and where the level's row is missing or lacks the column
    // (the zero row while an upgrade to level 1 runs).
    bool IsCanUpgrade(int32_t playerLevel) const;
    bool IsCanUpgrade(const DbProxy::StaticData::Data& db, int32_t playerLevel) const;
    // Price of the next level; 0 for other items or without a priced row.
    int32_t CalcStartUpgradePrice() const;
    int32_t CalcStartUpgradePrice(const DbProxy::StaticData::Data& db) const;
    // Hard-currency price of finishing the running upgrade now.
    int32_t CalcEndUpgradePrice(int32_t timePassed) const;
    int32_t CalcEndUpgradePrice(const DbProxy::StaticData::Data& db, int32_t timePassed) const;
    // Duration in seconds of level |level|; 0 for other items or without a
    // row. Given a running upgrade's stored level it is the level reached.
    int32_t CalcUpgradeTimeSec(int32_t level) const;
    int32_t CalcUpgradeTimeSec(const DbProxy::StaticData::Data& db, int32_t level) const;

private:
    uint8_t OnChangedMarker() const { return kNoCallbackMarker; }
    void SetOnChangedMarker(uint8_t marker);

    std::vector<OnChangedHandle> m_onChanged;
};

}  // namespace MMO::Common::Inventory
