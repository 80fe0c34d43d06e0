#include "database/Data.h"
#include "database/StaticDataPostProcess.h"

namespace MMO::DbProxy::StaticData {

// Built-in rows go here; until then the container starts empty.
void Data::Init() {
    StaticDataPostProcess::Exec();
}

}  // namespace MMO::DbProxy::StaticData
