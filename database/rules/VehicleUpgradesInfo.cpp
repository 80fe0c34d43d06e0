/*
 * Finds a robot's upgrade rows through the container's index by vehicle id. The overloads without
 * a container pass the live one on, and the row lookup asks for the maximum level before it walks
 * the same index list. The maximum is taken from the last row, so it is right only while each list
 * ends with its highest level.
 */
#include "database/rules/VehicleUpgradesInfo.h"

#include "database/StaticDb.h"
#include "database/rules/RuleMath.h"

namespace MMO::DbProxy::StaticData {

int32_t VehicleUpgradesInfo::SelectMaxUpgradeLevel(int32_t vehicleId) {
    return SelectMaxUpgradeLevel(StaticDb::Instance(), vehicleId);
}

int32_t VehicleUpgradesInfo::SelectMaxUpgradeLevel(const Data& db, int32_t vehicleId) {
    const auto* list = db.vehicle_upgrade_4IDvehicle_id.Find(vehicleId);
    if (!list || list->empty() || !list->back()) return 0;
    return RuleMath::Int(list->back()->level);
}

std::shared_ptr<const vehicle_upgrade> VehicleUpgradesInfo::SelectUpgradeRec(int32_t vehicleId,
                                                                             int32_t level) {
    return SelectUpgradeRec(StaticDb::Instance(), vehicleId, level);
}

std::shared_ptr<const vehicle_upgrade> VehicleUpgradesInfo::SelectUpgradeRec(const Data& db,
                                                                             int32_t vehicleId,
                                                                             int32_t level) {
    // Without rows the maximum is 0, so level 1 ends here while level 0 goes on to the made-up
    // row. A negative level also passes and is searched for like any other.
    if (SelectMaxUpgradeLevel(db, vehicleId) < level) return nullptr;
    if (level == 0) {
        auto zero = std::make_shared<vehicle_upgrade>();
        zero->add_hardness = Zoz2Od::MakeInt(0);
        zero->time = Zoz2Od::MakeInt(0);
        return zero;
    }
    const auto* list = db.vehicle_upgrade_4IDvehicle_id.Find(vehicleId);
    if (!list) return nullptr;
    for (const auto& row : *list)
        if (row && row->level && row->level->Value() == level) return row;
    return nullptr;
}

}  // namespace MMO::DbProxy::StaticData
