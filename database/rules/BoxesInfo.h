#pragma once
// Loot of the six shop boxes (ids 1 to 6) in a fixed built-in form, their
// gold scaled by the player's level, and the price of opening a box early.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData::Boxes {

class BoxesInfo {
public:
    struct Grades {
        int32_t m_commonCount = 0;
        int32_t m_rareCount = 0;
        int32_t m_legendaryCount = 0;
    };
    struct WeaponInfo {
        int32_t m_weaponId = 0;
        float m_chance = 0.0f;
    };
    using BoxMap = Oradun::Vorb::OrderedMap<int32_t, std::shared_ptr<const BoxesInfo>>;

    int32_t m_goldMin = 0;  // box row's gold_min when the list was built
    int32_t m_goldMax = 0;  // box row's gold_max when the list was built
    int32_t m_moneyMin = 0;
    int32_t m_moneyMax = 0;
    Grades m_vehicles;
    Grades m_customItems;
    int32_t m_weaponsMin = 0;
    int32_t m_weaponsMax = 0;
    std::vector<WeaponInfo> m_weapons;

    // The record of box 1 to 6, or absent. The first call builds the list from
    // the live container (InitBoxList); it is never rebuilt by itself.
    static std::shared_ptr<const BoxesInfo> GetByBoxId(int32_t id);

    // Gold range scaled by levelup[level].box_gold_mult, truncated toward
    // zero; a level without a levelup row throws KeyNotFoundError.
    int32_t CalcGoldMin(int32_t level) const;
    int32_t CalcGoldMin(const Data& db, int32_t level) const;
    int32_t CalcGoldMax(int32_t level) const;
    int32_t CalcGoldMax(const Data& db, int32_t level) const;

    // Price of opening a box with sec2Open seconds left: 0 when the box opens
    // at once (open_time 0), else sec2Open / open_time * open_cost truncated,
    // never below 1.
    static int32_t CaclPrice(int32_t sec2Open, const box& boxRecord);

    // Builds the records of boxes 1 to 6 with the gold of the box rows as they
    // are now and installs them. A missing box row throws KeyNotFoundError and
    // leaves the list as it was.
    static void InitBoxList();
    static void InitBoxList(const Data& db);

    // The six records of a container, without installing them.
    static BoxMap BuildBoxList(const Data& db);

private:
    static std::mutex s_lock;
    static std::shared_ptr<const BoxMap> s_boxesById;
};

}  // namespace MMO::DbProxy::StaticData::Boxes
