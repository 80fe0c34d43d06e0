/*
 * Builds the short texts that describe a weapon's parameters, one formatter object per parameter
 * kind. A request picks its formatter by the enum value, fetches the upgrade row where a level is
 * given, and hands weapon, bullet and row to the formatter's virtual method. Formatters read
 * columns through RuleMath, so a missing number counts as 0, and the text depends on the order in
 * which special cases are tested. The container pointer set at construction is shared by the row
 * lookup and the damage type names.
 */
#include "database/rules/WeaponRoleParams.h"

#include <algorithm>
#include <stdexcept>

#include "database/StaticDataEnums.h"
#include "database/StaticDb.h"
#include "database/rules/NumberFormat.h"
#include "database/rules/RuleMath.h"
#include "database/rules/WeaponUpgradesInfo.h"

namespace MMO::Common {

namespace SD = DbProxy::StaticData;
namespace RM = DbProxy::StaticData::RuleMath;
using NF = NumberFormat;

namespace {

constexpr int32_t kBurning = int32_t(SD::EInteractorTypes::BURNING);
constexpr int32_t kMultReloadTime = int32_t(SD::EInteractorTypes::MULT_RELOAD_TIME);

// The weapon's upgrade type decides what the row's power column means, added power or added effect
// time, so the value texts test it before using that column.
bool UpgradeTypeIs(const SD::weapon& w, SD::EWeaponUpgradeType t) {
    return RM::Int(w.weapon_upgrade_type_id) == int32_t(t);
}

// Null is resolved at each call, so an object built without a container keeps no reference to the
// live one.
const SD::Data& Db(const SD::Data* db) {
    return db ? *db : DbProxy::StaticDb::Instance();
}

}  // namespace

// Default for kinds that do not override it; an empty text means there is nothing to show.
std::string WeaponRoleParams::BaseParamInfo::CalcValueString(const weapon&, const bullet&,
                                                             const weapon_upgrade*) const {
    return "";
}

std::string WeaponRoleParams::BaseParamInfo::GetUpgradeAddString(const weapon&, const bullet&,
                                                                 const weapon_upgrade*) const {
    return "";
}

// The upgrade is added first, then the first matching form wins: rays, bullets per attack,
// burning, reload multiplier, plain number. A weapon with 2 or more rays therefore never shows its
// burn part.
std::string WeaponRoleParams::BaseParamInfo_Power::CalcValueString(const weapon& w, const bullet& b,
                                                                   const weapon_upgrade* u) const {
    float a = 0.0f, a2 = 0.0f;
    if (u && UpgradeTypeIs(w, SD::EWeaponUpgradeType::ADD_INTERACTOR_POWER)) {
        a = RM::Float(u->power);
        a2 = RM::Float(u->power2);
    }
    float power = a + RM::Float(b.power);
    int32_t rays = RM::Int(w.rays_per_attack);
    int32_t perAttack = RM::Int(w.bullets_per_attack);
    // The power shown is that of one ray, not the product: power 10 with 3 rays gives "10 x3".
    if (rays >= 2) return NF::General(power) + " x" + NF::Integer(rays);
    if (perAttack >= 2) return NF::General(power) + " x" + NF::Integer(perAttack);
    if (b.interactor2_id && b.interactor2_id->Value() == kBurning) {
        float time = RM::Float(b.interactor2_time);
        // power2 is the damage of the whole burn, shown as a rate: power 100, power2 20, an
        // upgrade of 4 and a time of 4 s give "100 + (6/4s)".
        float burn = a2 + RM::Float(b.power2);
        // A burn over no time has no rate to show.
        std::string rate = time != 0.0f ? NF::General(burn / time) : "-";
        return NF::General(power) + " + (" + rate + "/" + NF::General(time) + "s)";
    }
    // A reload multiplier is stored as a fraction, so 0.25 is shown as 25%.
    if (RM::Int(b.interactor_id) == kMultReloadTime) return NF::General(power * 100.0f) + "%";
    return NF::General(power);
}

std::string WeaponRoleParams::BaseParamInfo_Power::GetUpgradeAddString(const weapon&, const bullet& b,
                                                                       const weapon_upgrade* u) const {
    if (!u) return "";
    // power is the total a level adds, so this is the bullet at the row's level.
    float v = RM::Float(b.power) + RM::Float(u->power);
    if (RM::Int(b.interactor_id) == kMultReloadTime) return NF::General(v * 100.0f) + "%";
    std::string text = NF::General(v);
    float add2 = RM::Float(u->power2);
    // The second effect is shown only if the row raises it, and then as a total too: power 10 and
    // 2, power2 5 and 1 give "12(+6)".
    if (add2 > 0.0f) text += "(+" + NF::General(add2 + RM::Float(b.power2)) + ")";
    return text;
}

std::string WeaponRoleParams::BaseParamInfo_FireRate::CalcValueString(const weapon& w, const bullet&,
                                                                      const weapon_upgrade*) const {
    float cooldown = RM::Float(w.cooldown);
    // Written as a negated comparison so that NaN is refused along with cooldowns under 0.01 s,
    // zero and a missing column. It also runs for single-shot weapons, whose rate then comes from
    // the reload time.
    if (!(cooldown >= 0.01f)) return "none";
    float r = (1.0f / cooldown) * 60.0f;
    if (RM::Int(w.bullets_count) == 1) {
        // A single-shot weapon fires once per reload; no reload time, no rate.
        float reload = RM::Float(w.reload_time);
        if (!(reload > 0.0f)) return "none";
        // Replaces the rate from the cooldown: a reload of 5 s gives 12 shots a minute.
        r = (1.0f / reload) * 60.0f;
    }
    // Slow weapons keep one decimal, which truncation would lose: a reload of 24 s gives 2.5, not
    // 2.
    if (r < 4.0f) return NF::Fixed(r, 1) + " shot/min";
    return NF::Integer(RM::TruncToInt(r)) + " shot/min";
}

std::string WeaponRoleParams::BaseParamInfo_ReloadTime::CalcValueString(const weapon& w, const bullet&,
                                                                        const weapon_upgrade*) const {
    return NF::Fixed(RM::Float(w.reload_time), 2) + "s";
}

std::string WeaponRoleParams::BaseParamInfo_Range::CalcValueString(const weapon&, const bullet& b,
                                                                   const weapon_upgrade*) const {
    float radius = RM::Float(b.explosion_radius);
    // A negative radius is a marker, not a length, so it must be caught before the sum below.
    if (radius < 0.0f) return "to self";
    float flight = RM::Float(b.speed) * RM::Float(b.life_time);
    // Flight distance plus blast radius, cut to whole metres: speed 100 for 3 s with radius 5
    // gives "305m".
    return NF::Integer(RM::TruncToInt(radius + flight)) + "m";
}

std::string WeaponRoleParams::BaseParamInfo_Capacity::CalcValueString(const weapon& w, const bullet&,
                                                                      const weapon_upgrade*) const {
    int32_t count = RM::Int(w.bullets_count);
    // A negative count has no number to show; 0 and a missing column both show 0.
    return count < 0 ? "-" : NF::Integer(count);
}

std::string WeaponRoleParams::BaseParamInfo_DamageType::CalcValueString(const weapon& w, const bullet&,
                                                                        const weapon_upgrade*) const {
    // At throws for an id without a row, and a weapon lacking the column asks for id 0. A row
    // without a name, or with a null one, gives an empty text.
    const auto& row = Db(m_db).damage_type->At(RM::Int(w.damage_type_id));
    return row->name ? row->name->Value().value_or("") : "";
}

std::string WeaponRoleParams::BaseParamInfo_Duration::CalcValueString(const weapon& w, const bullet& b,
                                                                      const weapon_upgrade* u) const {
    // The longer of the two effect times stands for the weapon. Up to 0.05 s it counts as no
    // duration, and this is decided before the upgrade is added.
    float m = std::max(RM::Float(b.interactor_time), RM::Float(b.interactor2_time));
    if (m <= 0.05f) return "-";
    float e = 0.0f;
    // For this upgrade type the power column holds seconds: a time of 3 with power 0.5 gives 3.5
    // s.
    if (u && UpgradeTypeIs(w, SD::EWeaponUpgradeType::ADD_INTERACTOR_LIFE_TIME)) e = RM::Float(u->power);
    return NF::Fixed(m + e, 2) + "s";
}

std::string WeaponRoleParams::BaseParamInfo_Duration::GetUpgradeAddString(const weapon&, const bullet& b,
                                                                          const weapon_upgrade* u) const {
    if (!u) return "";
    return NF::General(RM::Float(b.interactor_time) + RM::Float(u->power)) + "s";
}

WeaponRoleParams::WeaponRoleParams() : WeaponRoleParams(nullptr) {}

// Only the address is kept, so the container must outlive this object.
WeaponRoleParams::WeaponRoleParams(const Data& db) : WeaponRoleParams(&db) {}

// Each slot number must equal the kind's EWeaponParamType value, because Entry indexes with it. A
// new kind needs its slot here, a larger array and a new enum value together.
WeaponRoleParams::WeaponRoleParams(const Data* db) : m_db(db) {
    m_params[0] = std::make_unique<BaseParamInfo_Power>("Power");
    m_params[1] = std::make_unique<BaseParamInfo_FireRate>("Fire rate");
    m_params[2] = std::make_unique<BaseParamInfo_ReloadTime>("Reload time");
    m_params[3] = std::make_unique<BaseParamInfo_Range>("Range");
    m_params[4] = std::make_unique<BaseParamInfo_Capacity>("Capacity");
    m_params[5] = std::make_unique<BaseParamInfo_DamageType>("Damage type", db);
    m_params[6] = std::make_unique<BaseParamInfo_Duration>("Duration");
}

// Both public text methods and the name lookup pass through this check, so _COUNT or a cast number
// throws instead of reading past the array.
const WeaponRoleParams::BaseParamInfo& WeaponRoleParams::Entry(EWeaponParamType type) const {
    int32_t i = int32_t(type);
    if (i < 0 || i >= int32_t(m_params.size())) throw std::out_of_range("weapon parameter type out of range");
    return *m_params[size_t(i)];
}

const std::string& WeaponRoleParams::GetParamName(EWeaponParamType type) const {
    return Entry(type).m_name;
}

// Expects the base records: the formatter adds the upgrade itself, so records already raised by
// ApplyUpgrades would count it twice.
std::string WeaponRoleParams::GetValueString(EWeaponParamType type, const weapon& weaponRec,
                                             const bullet& bulletRec, int32_t upgradeLevel) const {
    const BaseParamInfo& entry = Entry(type);
    // The shared pointer is held here until the text is built, since the formatter gets only a raw
    // pointer.
    auto u = SD::WeaponUpgradesInfo::SelectUpgradeRec(Db(m_db), RM::Int(weaponRec.id), upgradeLevel);
    return entry.CalcValueString(weaponRec, bulletRec, u.get());
}

std::string WeaponRoleParams::GetUpgradeAddString(EWeaponParamType type, const weapon& weaponRec,
                                                  const bullet& bulletRec,
                                                  const weapon_upgrade& upgradeRec) const {
    return Entry(type).GetUpgradeAddString(weaponRec, bulletRec, &upgradeRec);
}

}  // namespace MMO::Common
