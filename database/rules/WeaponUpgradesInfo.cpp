/*
 * Finds weapon upgrade rows, adds their effect to copies of a weapon and its bullet, and gives the
 * price and time of an upgrade step. A stored level may be negative while an upgrade runs, and the
 * two uses read it differently: effects take the level already reached, price and time the level
 * being worked towards. Effects go through the index by weapon id, price and time through a scan
 * of the whole table. Overloads without a container forward to the live one.
 */
#include "database/rules/WeaponUpgradesInfo.h"

#include "database/DeepCopy.h"
#include "database/StaticDataEnums.h"
#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"

namespace MMO::DbProxy::StaticData {

namespace {

// The level whose row is in effect for a stored level: a running upgrade
// towards T is stored as -T while T - 1 (its complement) holds.
int32_t LevelInEffect(int32_t stored) {
    // The complement of -3 is 2 and that of -1 is 0. Unlike negation it cannot overflow, even for
    // INT32_MIN.
    return stored < 0 ? ~stored : stored;
}

// |level| without overflow; INT32_MIN names no level any table holds.
int32_t AbsLevel(int32_t level) {
    if (level == INT32_MIN) return INT32_MAX;
    // Gives the target of a running upgrade, where LevelInEffect gives the level before it: -3
    // becomes 3 here and 2 there.
    return level < 0 ? -level : level;
}

// Makes a new cell and leaves both inputs alone. A missing side counts as 0, so the result is
// present even if both are missing.
VFloat Sum(const VFloat& base, const VFloat& add) {
    // Storing a value clears the null flag, as setting Value does.
    return Zoz2Od::MakeFloat(RuleMath::Float(base) + RuleMath::Float(add));
}

}  // namespace

int32_t WeaponUpgradesInfo::SelectMaxUpgradeLevel(int32_t weaponId) {
    return SelectMaxUpgradeLevel(StaticDb::Instance(), weaponId);
}

int32_t WeaponUpgradesInfo::SelectMaxUpgradeLevel(const Data& db, int32_t weaponId) {
    const auto* list = db.weapon_upgrade_4IDweapon_id.Find(weaponId);
    if (!list || list->empty() || !list->back()) return 0;
    // Takes the last row as the highest, which holds only while the index list is in level order.
    return RuleMath::Int(list->back()->upgrade_level);
}

std::shared_ptr<const weapon_upgrade> WeaponUpgradesInfo::SelectUpgradeRec(int32_t weaponId, int32_t level) {
    return SelectUpgradeRec(StaticDb::Instance(), weaponId, level);
}

std::shared_ptr<const weapon_upgrade> WeaponUpgradesInfo::SelectUpgradeRec(const Data& db, int32_t weaponId,
                                                                           int32_t level) {
    // A weapon without rows has maximum 0, so any positive level stops here and level 0 still gets
    // its zero row.
    if (SelectMaxUpgradeLevel(db, weaponId) < level) return nullptr;
    if (level == 0) {
        // Level 0 has no effect to add, and this row lets callers treat it like any other level.
        // Only the three cells below are filled in; do not expect a price or a weapon id.
        auto zero = std::make_shared<weapon_upgrade>();
        zero->power = Zoz2Od::MakeFloat(0.0f);
        zero->power2 = Zoz2Od::MakeFloat(0.0f);
        zero->time = Zoz2Od::MakeInt(0);
        return zero;
    }
    const auto* list = db.weapon_upgrade_4IDweapon_id.Find(weaponId);
    if (!list) return nullptr;
    for (const auto& row : *list)
        if (row && row->upgrade_level && row->upgrade_level->Value() == level) return row;
    return nullptr;
}

void WeaponUpgradesInfo::ApplyUpgrades(int32_t weaponId, int32_t upgrade,
                                       std::shared_ptr<const weapon>& weaponRec,
                                       std::shared_ptr<const bullet>& bulletRec) {
    ApplyUpgrades(StaticDb::Instance(), weaponId, upgrade, weaponRec, bulletRec);
}

void WeaponUpgradesInfo::ApplyUpgrades(const Data& db, int32_t weaponId, int32_t upgrade,
                                       std::shared_ptr<const weapon>& weaponRec,
                                       std::shared_ptr<const bullet>& bulletRec) {
    item key;
    key.weapon_id = Zoz2Od::MakeInt(weaponId);
    // The item overload converts the level again, which changes nothing because the result here is
    // never negative: -3 becomes 2 and stays 2.
    key.upgrade_level = Zoz2Od::MakeInt(LevelInEffect(upgrade));
    ApplyUpgrades(db, key, weaponRec, bulletRec);
}

void WeaponUpgradesInfo::ApplyUpgrades(const item& weaponItem, std::shared_ptr<const weapon>& weaponRec,
                                       std::shared_ptr<const bullet>& bulletRec) {
    ApplyUpgrades(StaticDb::Instance(), weaponItem, weaponRec, bulletRec);
}

void WeaponUpgradesInfo::ApplyUpgrades(const Data& db, const item& weaponItem,
                                       std::shared_ptr<const weapon>& weaponRec,
                                       std::shared_ptr<const bullet>& bulletRec) {
    // Copies come first because the caller's records are const and may be the table's own rows. A
    // null record gives a null copy; then nothing is added, but the other record is still replaced
    // by its copy.
    std::shared_ptr<weapon> w = WeaponRecCopy(weaponRec);
    std::shared_ptr<bullet> b = BulletRecCopy(bulletRec);
    if (w && b) {
        int32_t level = LevelInEffect(GetUpgradeLevel(weaponItem));
        // The row is chosen by the weapon record's own id; the item supplies only the level.
        auto u = SelectUpgradeRec(db, RuleMath::Int(w->id), level);
        // No row, as for a level above the maximum, leaves the copies with their base values.
        if (u) {
            // The same two columns mean power or seconds depending on this type; with any other
            // type the bullet keeps its values.
            switch (RuleMath::Int(w->weapon_upgrade_type_id)) {
                case int32_t(EWeaponUpgradeType::ADD_INTERACTOR_POWER):
                    b->power = Sum(b->power, u->power);
                    b->power2 = Sum(b->power2, u->power2);
                    break;
                case int32_t(EWeaponUpgradeType::ADD_INTERACTOR_LIFE_TIME):
                    b->interactor_time = Sum(b->interactor_time, u->power);
                    b->interactor2_time = Sum(b->interactor2_time, u->power2);
                    break;
                default:
                    break;
            }
        }
    }
    // Always the copies, also when nothing was added: holders of the result
    // may change them without touching the stored rows.
    weaponRec = w;
    // Both pointers are replaced, so a caller that still needs the base records must keep its own
    // pointers to them.
    bulletRec = b;
}

std::shared_ptr<weapon> WeaponUpgradesInfo::WeaponRecCopy(const std::shared_ptr<const weapon>& source) {
    return source ? DeepCopy(*source) : nullptr;
}

std::shared_ptr<bullet> WeaponUpgradesInfo::BulletRecCopy(const std::shared_ptr<const bullet>& source) {
    return source ? DeepCopy(*source) : nullptr;
}

int32_t WeaponUpgradesInfo::GetUpgradeLevel(const item& weaponItem) {
    return RuleMath::Int(weaponItem.upgrade_level);
}

std::shared_ptr<const weapon_upgrade> WeaponUpgradesInfo::GetWeaponUpgradeDbRow(int32_t weaponId,
                                                                                int32_t level) {
    return GetWeaponUpgradeDbRow(StaticDb::Instance(), weaponId, level);
}

// Unlike SelectUpgradeRec this makes no row for level 0 and does not look at the maximum. It walks
// the table until the first match, so its cost grows with the table.
std::shared_ptr<const weapon_upgrade> WeaponUpgradesInfo::GetWeaponUpgradeDbRow(const Data& db,
                                                                                int32_t weaponId,
                                                                                int32_t level) {
    for (const auto& [key, row] : *db.weapon_upgrade) {
        // Rows lacking either key column cannot match and must be skipped before the reads below.
        if (!row || !row->weapon_id || !row->upgrade_level) continue;
        if (row->weapon_id->Value() == weaponId && row->upgrade_level->Value() == level) return row;
    }
    return nullptr;
}

std::optional<int32_t> WeaponUpgradesInfo::CalcStartPrice(const item& weaponItem, int32_t upgradeLevel) {
    return CalcStartPrice(StaticDb::Instance(), weaponItem, upgradeLevel);
}

std::optional<int32_t> WeaponUpgradesInfo::CalcStartPrice(const Data& db, const item& weaponItem,
                                                          int32_t upgradeLevel) {
    // A negative argument asks for the item's own level: with -3 stored, passing -1 prices the row
    // of level 3.
    int32_t level = upgradeLevel < 0 ? AbsLevel(GetUpgradeLevel(weaponItem)) : upgradeLevel;
    // Level 0 is free and needs no row, so it is answered before the search.
    if (level == 0) return 0;
    auto row = GetWeaponUpgradeDbRow(db, RuleMath::Int(weaponItem.weapon_id), level);
    // No value means the price is unknown, which callers must keep apart from a price of 0.
    if (!row || !row->price) return std::nullopt;
    return row->price->Value();
}

std::optional<int32_t> WeaponUpgradesInfo::CalcTimeSeconds(const item& weaponItem) {
    return CalcTimeSeconds(StaticDb::Instance(), weaponItem);
}

std::optional<int32_t> WeaponUpgradesInfo::CalcTimeSeconds(const Data& db, const item& weaponItem) {
    int32_t level = GetUpgradeLevel(weaponItem);
    if (level == 0) return 0;
    // For a running upgrade this is the target's row: a stored -3 gives the time of level 3, the
    // step in progress.
    auto row = GetWeaponUpgradeDbRow(db, RuleMath::Int(weaponItem.weapon_id), AbsLevel(level));
    if (!row || !row->time) return std::nullopt;
    return row->time->Value();
}

}  // namespace MMO::DbProxy::StaticData
