#pragma once
// The JSON text of the replicated tables (see JSON.h for the form). The
// container lives in the layer below the mapper, so these two are free
// functions next to it rather than members of the record and the container.
#include <string>

#include "database/Data.h"

namespace MMO::DbProxy::StaticData {

// ReplicateTables.ToJSON: the text of the record.
std::string ToJSON(const Data::ReplicateTables& tables);

// Data.GetReplicationTables2Json: the text of db's 14 live replicated maps
// under the current DATA_VERSION.
std::string GetReplicationTables2Json(const Data& db);

}  // namespace MMO::DbProxy::StaticData
