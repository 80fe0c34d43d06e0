/*
 * Sorts weapon ids into one pool per pickup type by scanning the weapon_loot rows and their flag
 * columns.
 */
#include "database/rules/BonusDb.h"

#include "database/StaticDb.h"

namespace MMO::DbProxy::StaticData::Bonuses {

const BonusDb& BonusDb::Instance() {
    static const BonusDb instance(StaticDb::Instance());
    return instance;
}

BonusDb::BonusDb(const Data& db) {
    // Every key is added first, so At below finds a pool even for a type that no row flags.
    for (int32_t t = int32_t(EBonusType::LOW); t <= int32_t(EBonusType::GRENATE_HIGHT); ++t)
        m_type2bouse.Add(EBonusType(t), {});
    for (const auto& [key, row] : *db.weapon_loot) {
        if (!row || !row->weapon_id) continue;
        const std::pair<const VInt*, EBonusType> flags[] = {
            {&row->low, EBonusType::LOW},
            {&row->medium, EBonusType::MEDIUM},
            {&row->hight, EBonusType::HIGHT},
            {&row->epic, EBonusType::EPIC},
            {&row->consumables_low, EBonusType::GRENATE_LOW},
            {&row->consumables_medium, EBonusType::GRENATE_MEDIUM},
            {&row->consumables_hight, EBonusType::GRENATE_HIGHT},
        };
        // A null flag counts as unset, and a weapon with several flags set goes into several
        // pools.
        for (const auto& [flag, type] : flags)
            if (*flag && (*flag)->Value() == 1) m_type2bouse.At(type).push_back(row->weapon_id->Value());
    }
}

}  // namespace MMO::DbProxy::StaticData::Bonuses
