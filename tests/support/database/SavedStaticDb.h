#pragma once
// Saves the process-wide container's replicated maps (objects and rows),
// upgrade indexes and version, and puts them back when it goes, so a test
// that overrides or refills the tables leaves the built container behind.
#include <string>

#include "database/Data.h"
#include "database/StaticDb.h"

namespace RcTest {

class SavedStaticDb {
public:
    using Data = MMO::DbProxy::StaticData::Data;

    SavedStaticDb() {
        Data& db = MMO::DbProxy::StaticDb::Instance();
        saved = db.GetReplicationTables();
        version = Data::DATA_VERSION;
        weaponIndex = db.weapon_upgrade_4IDweapon_id;
        vehicleIndex = db.vehicle_upgrade_4IDvehicle_id;
#define RC_SAVE(name) \
    m_rows.name =     \
        std::make_shared<MMO::DbProxy::StaticData::TableMap<MMO::DbProxy::StaticData::name>>(*saved.name);
        RC_REPLICATED_TABLES(RC_SAVE)
#undef RC_SAVE
    }
    ~SavedStaticDb() {
        Data& db = MMO::DbProxy::StaticDb::Instance();
// The event path changes map objects in place: put their rows back as well.
#define RC_RESTORE(name)  \
    db.name = saved.name; \
    *db.name = *m_rows.name;
        RC_REPLICATED_TABLES(RC_RESTORE)
#undef RC_RESTORE
        db.weapon_upgrade_4IDweapon_id = weaponIndex;
        db.vehicle_upgrade_4IDvehicle_id = vehicleIndex;
        Data::DATA_VERSION = version;
    }
    SavedStaticDb(const SavedStaticDb&) = delete;
    SavedStaticDb& operator=(const SavedStaticDb&) = delete;

    // The maps as they were (the same objects), the version and the indexes.
    Data::ReplicateTables saved;
    std::string version;
    MMO::DbProxy::StaticData::UpgradeIndex<MMO::DbProxy::StaticData::weapon_upgrade> weaponIndex;
    MMO::DbProxy::StaticData::UpgradeIndex<MMO::DbProxy::StaticData::vehicle_upgrade> vehicleIndex;

private:
    Data::ReplicateTables m_rows;  // copies of the saved maps' contents
};

}  // namespace RcTest
