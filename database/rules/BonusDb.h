#pragma once
// Weapon pools of the battle pickups, built from weapon_loot once, at first
// use: a later replacement of the tables does not rebuild them.
#include <cstdint>
#include <memory>
#include <vector>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData::Bonuses {

enum class EBonusType : int32_t {
    LOW = 1,
    MEDIUM = 2,
    HIGHT = 3,
    EPIC = 4,
    GRENATE_LOW = 5,
    GRENATE_MEDIUM = 6,
    GRENATE_HIGHT = 7,
};

// One pickup: its weapon row, the ammunition it gives and whether it is used
// at once.
struct Bonus {
    std::shared_ptr<const weapon> m_recordWeapon;
    int32_t m_bulletStorage = 0;
    bool m_bAutoUse = false;
};

class BonusDb {
public:
    // Pools built from the live container on the first call, under a
    // one-time guard.
    static const BonusDb& Instance();

    // Pools of a given container: all seven keys in the order 1 to 7, each
    // weapon_loot row's weapon_id appended to every pool whose flag is
    // exactly 1, in table order.
    explicit BonusDb(const Data& db);

    Oradun::Vorb::OrderedMap<EBonusType, std::vector<int32_t>> m_type2bouse;
    // No rule fills it; kept for the pickups that a game mode registers.
    std::vector<Bonus> m_bonuses;
};

}  // namespace MMO::DbProxy::StaticData::Bonuses
