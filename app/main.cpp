// roboclient: prints what it is, which protocol it speaks and which content
// it carries (the built-in rows, counted from the live container).
#include <cstdio>

#include "app/Version.h"
#include "database/Data.h"
#include "database/StaticDb.h"

int main() {
    using MMO::DbProxy::StaticData::Data;
    const Data& db = MMO::DbProxy::StaticDb::Instance();
    std::printf("roboclient %s\n", Roboclient::kClientVersion);
    std::printf("protocol %.*s\n", static_cast<int>(Roboclient::kProtocolVersion.size()),
                Roboclient::kProtocolVersion.data());
    std::printf("content %s (%zu robots, %zu weapons, %zu texts)\n", Data::DATA_VERSION.c_str(),
                db.vehicle->size(), db.weapon->size(), db.text->size());
    return 0;
}
