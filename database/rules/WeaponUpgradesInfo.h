#pragma once
// Upgrade levels of weapons over weapon_upgrade: maximum level, the row of a
// level, a weapon's rows as they stand at a level, and the start price and
// duration of an upgrade. Every lookup reads the live container unless given
// one. Stored rows are never changed: changed values live in deep copies.
#include <cstdint>
#include <memory>
#include <optional>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData {

class WeaponUpgradesInfo {
public:
    // Level of the last row of the weapon's index list; 0 without rows.
    static int32_t SelectMaxUpgradeLevel(int32_t weaponId);
    static int32_t SelectMaxUpgradeLevel(const Data& db, int32_t weaponId);

    // The row of one level: absent above the maximum; for level 0 a new row of
    // no table with power, power2 and time 0; otherwise the first indexed row
    // of that level, or absent.
    static std::shared_ptr<const weapon_upgrade> SelectUpgradeRec(int32_t weaponId, int32_t level);
    static std::shared_ptr<const weapon_upgrade> SelectUpgradeRec(const Data& db, int32_t weaponId,
                                                                  int32_t level);

    // Replaces weaponRec and bulletRec by deep copies with the upgrade of the
    // level in effect added to the bullet: `upgrade` is a stored level, and a
    // running upgrade (stored -T) applies its complement T - 1. Upgrade type 1
    // adds power / power2 to the bullet's power / power2, type 2 to its
    // interactor times, any other type adds nothing. A level without a row
    // adds nothing. The rows passed in are never modified.
    static void ApplyUpgrades(int32_t weaponId, int32_t upgrade, std::shared_ptr<const weapon>& weaponRec,
                              std::shared_ptr<const bullet>& bulletRec);
    static void ApplyUpgrades(const Data& db, int32_t weaponId, int32_t upgrade,
                              std::shared_ptr<const weapon>& weaponRec,
                              std::shared_ptr<const bullet>& bulletRec);
    // The same with the level of an item row (a negative one mapped the same
    // way). The upgrade row is chosen by the weapon row's id.
    static void ApplyUpgrades(const item& weaponItem, std::shared_ptr<const weapon>& weaponRec,
                              std::shared_ptr<const bullet>& bulletRec);
    static void ApplyUpgrades(const Data& db, const item& weaponItem,
                              std::shared_ptr<const weapon>& weaponRec,
                              std::shared_ptr<const bullet>& bulletRec);

    // Deep copies; an absent source gives an absent copy.
    static std::shared_ptr<weapon> WeaponRecCopy(const std::shared_ptr<const weapon>& source);
    static std::shared_ptr<bullet> BulletRecCopy(const std::shared_ptr<const bullet>& source);

    // The item row's upgrade_level as stored (0 when the column is absent).
    static int32_t GetUpgradeLevel(const item& weaponItem);

    // First row of the whole weapon_upgrade table, in table order, of this
    // weapon and level; no index, no zero row for level 0.
    static std::shared_ptr<const weapon_upgrade> GetWeaponUpgradeDbRow(int32_t weaponId, int32_t level);
    static std::shared_ptr<const weapon_upgrade> GetWeaponUpgradeDbRow(const Data& db, int32_t weaponId,
                                                                       int32_t level);

    // Start price of an upgrade: level `upgradeLevel`, or for a negative one
    // |item level|; 0 for level 0; no value when the table has no such row.
    static std::optional<int32_t> CalcStartPrice(const item& weaponItem, int32_t upgradeLevel);
    static std::optional<int32_t> CalcStartPrice(const Data& db, const item& weaponItem,
                                                 int32_t upgradeLevel);

    // Duration in seconds of the upgrade towards |item level| (the level being
    // reached while one runs); 0 for level 0; no value without a row.
    static std::optional<int32_t> CalcTimeSeconds(const item& weaponItem);
    static std::optional<int32_t> CalcTimeSeconds(const Data& db, const item& weaponItem);
};

}  // namespace MMO::DbProxy::StaticData
