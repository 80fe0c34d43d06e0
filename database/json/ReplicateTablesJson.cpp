/*
 * Turns a replicated-tables record, given directly or taken from a container, into JSON text
 * through the shared serializer.
 */
#include "database/json/ReplicateTablesJson.h"

#include "database/json/JSON.h"

namespace MMO::DbProxy::StaticData {

std::string ToJSON(const Data::ReplicateTables& tables) {
    return JSON::Serialize(tables);
}

std::string GetReplicationTables2Json(const Data& db) {
    return JSON::Serialize(db.GetReplicationTables());
}

}  // namespace MMO::DbProxy::StaticData
