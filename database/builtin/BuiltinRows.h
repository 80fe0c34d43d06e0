#pragma once
// The built-in content rows, generated at build time from BuiltinRows.txt.

namespace MMO::DbProxy::StaticData {

class Data;

// Inserts every built-in row into d's tables, table by table in alphabetical
// order, each table's rows in their insertion order. Every given value becomes
// a new present, non-null column value; SQL NULL stays absent. A key already
// present throws Oradun::Vorb::DuplicateKeyError. Builds no index.
void FillBuiltinRows(Data& d);

}  // namespace MMO::DbProxy::StaticData
