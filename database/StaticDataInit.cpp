#include "database/Data.h"
#include "database/StaticDataPostProcess.h"
#include "database/builtin/BuiltinRows.h"

namespace MMO::DbProxy::StaticData {

// The rows come from database/builtin/BuiltinRows.txt; the indexes are built
// by the post-process, which reaches this container through StaticDb.
void Data::Init() {
    FillBuiltinRows(*this);
    StaticDataPostProcess::Exec();
}

}  // namespace MMO::DbProxy::StaticData
