#include "database/StaticDataPostProcess.h"

#include "database/StaticDb.h"

namespace MMO::DbProxy {

void StaticDataPostProcess::Exec() {
    StaticDb::Instance().IndexUpgradeTables();
}

}  // namespace MMO::DbProxy
