#pragma once
// Upgrade levels of robots over vehicle_upgrade. Every lookup reads the live
// container unless given one (tests, servers holding their own).
#include <cstdint>
#include <memory>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData {

class VehicleUpgradesInfo {
public:
    // Level of the last row of the vehicle's index list; 0 without rows.
    static int32_t SelectMaxUpgradeLevel(int32_t vehicleId);
    static int32_t SelectMaxUpgradeLevel(const Data& db, int32_t vehicleId);

    // The row of one level: absent above the maximum; for level 0 a new row of
    // no table with add_hardness and time 0 (also for a vehicle without rows);
    // otherwise the first indexed row of that level, or absent.
    static std::shared_ptr<const vehicle_upgrade> SelectUpgradeRec(int32_t vehicleId, int32_t level);
    static std::shared_ptr<const vehicle_upgrade> SelectUpgradeRec(const Data& db, int32_t vehicleId,
                                                                   int32_t level);
};

}  // namespace MMO::DbProxy::StaticData
