#include "database/Data.h"
#include "database/StaticDataPostProcess.h"
#include "database/builtin/BuiltinRows.h"

namespace MMO::DbProxy::StaticData {

// The rows come from database/builtin/BuiltinRows.txt.
void Data::Init() {
    FillBuiltinRows(*this);
    StaticDataPostProcess::Exec(*this);
}

}  // namespace MMO::DbProxy::StaticData
