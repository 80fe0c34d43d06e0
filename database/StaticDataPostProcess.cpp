/*
 * Delegates index building to the container given, or to the process-wide one when none is.
 */
#include "database/StaticDataPostProcess.h"

#include "database/Data.h"
#include "database/StaticDb.h"

namespace MMO::DbProxy {

void StaticDataPostProcess::Exec() {
    Exec(StaticDb::Instance());
}

void StaticDataPostProcess::Exec(StaticData::Data& db) {
    db.IndexUpgradeTables();
}

}  // namespace MMO::DbProxy
