/*
 * Combines a fixed loot table with the gold range of the box rows into immutable records,
 * published as one shared map. A lookup copies the map pointer under the lock and searches it
 * afterwards, building the map first if there is none. Installing a new map replaces the pointer
 * only, so readers holding the old map or a record from it keep valid data. Gold scaling and
 * opening prices are computed per call and never change a record.
 */
#include "database/rules/BoxesInfo.h"

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"

namespace MMO::DbProxy::StaticData::Boxes {

std::mutex BoxesInfo::s_lock;
std::shared_ptr<const BoxesInfo::BoxMap> BoxesInfo::s_boxesById;

namespace {

struct BuiltinLoot {
    int32_t id;
    int32_t moneyMin, moneyMax;
    BoxesInfo::Grades vehicles, customItems;
    int32_t weaponsMin, weaponsMax;
    int32_t weapons[7];
};

// The shop boxes' loot; only the gold comes from the box rows.
constexpr BuiltinLoot kLoot[] = {
    {1, 0, 3, {2, 1, 0}, {2, 1, 0}, 1, 2, {36, 63, 90, 81, 84, 87, 93}},
    {2, 3, 10, {5, 2, 0}, {3, 2, 0}, 1, 5, {32, 63, 90, 81, 84, 87, 93}},
    {3, 10, 30, {15, 5, 1}, {15, 5, 1}, 4, 10, {32, 64, 90, 81, 84, 87, 93}},
    {4, 0, 0, {25, 15, 3}, {25, 15, 3}, 4, 10, {32, 64, 90, 81, 84, 87, 93}},
    {5, 0, 0, {40, 35, 15}, {40, 35, 15}, 10, 40, {32, 65, 92, 83, 86, 89, 95}},
    {6, 0, 0, {135, 90, 60}, {135, 90, 60}, 20, 60, {32, 65, 92, 83, 86, 89, 95}},
};

int32_t ScaleGold(const Data& db, int32_t level, int32_t gold) {
    float mult = RuleMath::Float(db.levelup->At(level)->box_gold_mult);
    // With a multiplier of 1.5, a stored 5 gives 7.5 and so 7 gold.
    return RuleMath::TruncToInt(mult * float(gold));
}

}  // namespace

std::shared_ptr<const BoxesInfo> BoxesInfo::GetByBoxId(int32_t id) {
    std::shared_ptr<const BoxMap> list;
    {
        std::lock_guard lock(s_lock);
        list = s_boxesById;
    }
    // The lock is released before building because InitBoxList takes the same non-recursive mutex;
    // two first callers may both build, and the last list installed stays.
    if (!list) {
        InitBoxList();
        std::lock_guard lock(s_lock);
        list = s_boxesById;
    }
    const auto* found = list->Find(id);
    return found ? *found : nullptr;
}

int32_t BoxesInfo::CalcGoldMin(int32_t level) const {
    return CalcGoldMin(StaticDb::Instance(), level);
}
int32_t BoxesInfo::CalcGoldMin(const Data& db, int32_t level) const {
    return ScaleGold(db, level, m_goldMin);
}
int32_t BoxesInfo::CalcGoldMax(int32_t level) const {
    return CalcGoldMax(StaticDb::Instance(), level);
}
int32_t BoxesInfo::CalcGoldMax(const Data& db, int32_t level) const {
    return ScaleGold(db, level, m_goldMax);
}

int32_t BoxesInfo::CaclPrice(int32_t sec2Open, const box& boxRecord) {
    int32_t openTime = RuleMath::Int(boxRecord.open_time);
    // A zero open time would otherwise be the divisor below.
    if (openTime == 0) return 0;
    float p = float(sec2Open) / float(openTime);
    p = p * float(RuleMath::Int(boxRecord.open_cost));
    int32_t price = RuleMath::TruncToInt(p);
    // With open_time 3600 and open_cost 50, 1800 seconds left cost 25, while 10 seconds give about
    // 0.14, truncated to 0 and raised to 1.
    return price > 1 ? price : 1;
}

void BoxesInfo::InitBoxList() {
    InitBoxList(StaticDb::Instance());
}

void BoxesInfo::InitBoxList(const Data& db) {
    // Built whole before it is installed, so a failed build leaves no half list.
    auto list = std::make_shared<const BoxMap>(BuildBoxList(db));
    std::lock_guard lock(s_lock);
    s_boxesById = std::move(list);
}

BoxesInfo::BoxMap BoxesInfo::BuildBoxList(const Data& db) {
    BoxMap list;
    for (const BuiltinLoot& l : kLoot) {
        const box& row = *db.box->At(l.id);
        auto info = std::make_shared<BoxesInfo>();
        info->m_goldMin = RuleMath::Int(row.gold_min);
        info->m_goldMax = RuleMath::Int(row.gold_max);
        info->m_moneyMin = l.moneyMin;
        info->m_moneyMax = l.moneyMax;
        info->m_vehicles = l.vehicles;
        info->m_customItems = l.customItems;
        info->m_weaponsMin = l.weaponsMin;
        info->m_weaponsMax = l.weaponsMax;
        for (int32_t w : l.weapons) info->m_weapons.push_back({w, 1.0f});
        list.Add(l.id, std::move(info));
    }
    return list;
}

}  // namespace MMO::DbProxy::StaticData::Boxes
