/*
 * Answers questions about one owned item by joining its stored fields with rows of the content
 * database, and converts the item from and to its database row. Queries that need the database
 * come in pairs: the short form passes the live container to the full one. The kind tests choose
 * the table, and the sign of m_upgradeLevel carries the upgrade state: 3 means level 3 is in
 * effect, -4 means level 3 is in effect while level 4 is under way. Price, time and eligibility
 * all read through SelectRow. No method here raises the change handlers itself; callers do so
 * through InvokeOnChangeCalls.
 */
#include "model/inventory/SItemInfo.h"

#include <algorithm>
#include <cstdlib>

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"
#include "database/rules/TimePriceFunc.h"
#include "database/rules/VehicleUpgradesInfo.h"
#include "database/rules/WeaponUpgradesInfo.h"
#include "model/serializer/VorbErrors.h"

namespace MMO::Common::Inventory {

namespace SD = DbProxy::StaticData;
using SD::RuleMath::Int;

namespace {

const SD::Data& Live() {
    return DbProxy::StaticDb::Instance();
}

// Absence is tested twice before the dereference: the column may be missing, and so may the string
// inside it.
std::string NameOf(const SD::VString& column) {
    if (!column || !column->Value()) return {};
    return *column->Value();
}

// |v| of a stored level; levels arrive from peers, so INT32_MIN saturates.
int32_t AbsLevel(int64_t v) {
    // Negating in 64 bits keeps the result representable: INT32_MIN becomes 2147483648, which the
    // next line cuts to INT32_MAX.
    v = v < 0 ? -v : v;
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// The upgrade row of one level of the item's robot or weapon: the
// robot's table first; nothing for other items.
struct UpgradeRow {
    SD::VInt price, time, minPlayerLevel;
    // Tells a missing row from a row whose columns are absent, since both leave the values above
    // empty.
    bool found = false;
};

// The level must already be non-negative, as AbsLevel gives it; a stored -4 is not decoded here.
UpgradeRow SelectRow(const SD::Data& db, const SItemInfo& item, int32_t level) {
    UpgradeRow out;
    if (item.IsVehicle()) {
        if (auto r = SD::VehicleUpgradesInfo::SelectUpgradeRec(db, item.m_vehicleId, level))
            out = {r->price, r->time, r->min_player_level, true};
    } else if (item.IsWeapon()) {
        if (auto r = SD::WeaponUpgradesInfo::SelectUpgradeRec(db, item.m_weaponId, level))
            out = {r->price, r->time, r->min_player_level, true};
    }
    return out;
}

}  // namespace

// An absent id column becomes 0, so the kind tests, which need an id above 0, answer false for it.
SItemInfo::SItemInfo(const SD::item& row)
    : m_id(Int(row.id)),
      m_vehicleId(Int(row.vehicle_id)),
      m_upgradeLevel(Int(row.upgrade_level)),
      m_weaponId(Int(row.weapon_id)),
      m_customItemId(Int(row.custom_item_id)),
      m_count(Int(row.count)),
      m_skinId(Int(row.skin_id)),
      m_linkItemId(Int(row.link_item_id)),
      m_linkItemSlotId(Int(row.link_item_slot_id)) {}

std::shared_ptr<SD::item> SItemInfo::ToDbItem(int32_t owerridId) const {
    // Only negative values become null; an id of 0 is written as the value 0.
    auto nullWhenNegative = [](int32_t v) { return Zoz2Od::MakeVariant<int32_t>(v, v < 0); };
    auto row = std::make_shared<SD::item>();
    row->id = Zoz2Od::MakeInt(owerridId > 0 ? owerridId : m_id);
    row->vehicle_id = nullWhenNegative(m_vehicleId);
    // Written with its sign, because a negative level is what records a running upgrade.
    row->upgrade_level = Zoz2Od::MakeInt(m_upgradeLevel);
    row->weapon_id = nullWhenNegative(m_weaponId);
    row->custom_item_id = nullWhenNegative(m_customItemId);
    row->count = Zoz2Od::MakeInt(m_count);
    row->skin_id = nullWhenNegative(m_skinId);
    row->link_item_id = nullWhenNegative(m_linkItemId);
    row->link_item_slot_id = Zoz2Od::MakeInt(m_linkItemSlotId);
    return row;
}

bool SItemInfo::IsConsumable() const {
    return IsConsumable(Live());
}

bool SItemInfo::IsConsumable(const SD::Data& db) const {
    // The weapon test comes first so that At, which throws on a missing row, is not asked for the
    // id of a robot or custom item.
    return IsWeapon() && Int(db.weapon->At(m_weaponId)->is_consumable) > 0;
}

int32_t SItemInfo::NextUpgradeLevel() const {
    // Widened before adding, so INT32_MAX + 1 cannot overflow. A stored 3 gives 4; a stored -4
    // gives |-3| = 3.
    return AbsLevel(int64_t(m_upgradeLevel) + 1);
}

std::string SItemInfo::Name() const {
    return Name(Live());
}

std::string SItemInfo::Name(const SD::Data& db) const {
    if (IsVehicle()) return NameOf(db.vehicle->At(m_vehicleId)->name);
    if (IsWeapon()) return NameOf(db.weapon->At(m_weaponId)->name);
    if (IsCustom()) return NameOf(db.custom_item->At(m_customItemId)->name);
    return kUndefinedName;
}

int32_t SItemInfo::VehicleRec::Hardness() const {
    return Hardness(Live());
}

int32_t SItemInfo::VehicleRec::Hardness(const SD::Data& db) const {
    int32_t hardness = Int(db.vehicle->At(m_owner->m_vehicleId)->hardness);
    // Uses the level in effect, so a robot stored at -4 still gets the bonus of level 3 until its
    // upgrade ends.
    auto up =
        SD::VehicleUpgradesInfo::SelectUpgradeRec(db, m_owner->m_vehicleId, m_owner->CurrUpgradeLevel());
    if (!up) return hardness;
    // Wraps like the servers' 32-bit sum instead of overflowing.
    return int32_t(uint32_t(hardness) + uint32_t(Int(up->add_hardness)));
}

SItemInfo::OnChangedHandle SItemInfo::AddOnChanged(OnChangedHandler handler) {
    // An empty handler is refused here, so InvokeOnChangeCalls can call each stored one without
    // testing it.
    if (!handler) return nullptr;
    auto handle = std::make_shared<const OnChangedHandler>(std::move(handler));
    m_onChanged.push_back(handle);
    return handle;
}

void SItemInfo::RemoveOnChanged(const OnChangedHandle& handle) {
    auto it = std::find(m_onChanged.rbegin(), m_onChanged.rend(), handle);
    // A reverse iterator's base lies one past its element, so stepping once more before taking
    // base gives the element itself.
    if (it != m_onChanged.rend()) m_onChanged.erase(std::next(it).base());
}

void SItemInfo::SetOnChangedMarker(uint8_t marker) {
    // The same failure as any callback member found present on the wire.
    if (marker == 0)
        throw Oradun::Vorb::MissingConstructorError("No parameterless constructor defined for this object.");
}

void SItemInfo::InvokeOnChangeCalls() {
    // Iterates over a copy: a handler may add or remove handlers without invalidating the loop,
    // and the copied pointers keep a removed one alive until the loop ends.
    auto handlers = m_onChanged;
    for (const auto& h : handlers) (*h)(*this);
}

bool SItemInfo::IsCanUpgrade(int32_t playerLevel) const {
    return IsCanUpgrade(Live(), playerLevel);
}

bool SItemInfo::IsCanUpgrade(const SD::Data& db, int32_t playerLevel) const {
    int32_t max = 0;
    if (IsVehicle())
        max = SD::VehicleUpgradesInfo::SelectMaxUpgradeLevel(db, m_vehicleId);
    else if (IsWeapon())
        max = SD::WeaponUpgradesInfo::SelectMaxUpgradeLevel(db, m_weaponId);
    else
        return false;
    int32_t next = NextUpgradeLevel();
    // At stored level 5 with a maximum of 5, next is 6 and the answer is no before a row is looked
    // up.
    if (next > max) return false;
    UpgradeRow row = SelectRow(db, *this, next);
    // The column is tested before its value is read. With a minimum of 10, a player at level 9 is
    // refused and one at 10 passes.
    return row.found && row.minPlayerLevel && row.minPlayerLevel->Value() <= playerLevel;
}

int32_t SItemInfo::CalcStartUpgradePrice() const {
    return CalcStartUpgradePrice(Live());
}

int32_t SItemInfo::CalcStartUpgradePrice(const SD::Data& db) const {
    return Int(SelectRow(db, *this, NextUpgradeLevel()).price);
}

int32_t SItemInfo::CalcEndUpgradePrice(int32_t timePassed) const {
    return CalcEndUpgradePrice(Live(), timePassed);
}

int32_t SItemInfo::CalcEndUpgradePrice(const SD::Data& db, int32_t timePassed) const {
    // The stored level goes in undecoded: for -4, CalcUpgradeTimeSec takes the absolute value and
    // returns the full duration of level 4, the one being built.
    return SD::TimePriceFunc::CalcEndPrice(CalcUpgradeTimeSec(db, m_upgradeLevel), timePassed);
}

int32_t SItemInfo::CalcUpgradeTimeSec(int32_t level) const {
    return CalcUpgradeTimeSec(Live(), level);
}

int32_t SItemInfo::CalcUpgradeTimeSec(const SD::Data& db, int32_t level) const {
    return Int(SelectRow(db, *this, AbsLevel(level)).time);
}

}  // namespace MMO::Common::Inventory
