#pragma once
// Builds the upgrade indexes of a container once its rows are in.

namespace MMO::DbProxy {

namespace StaticData {
class Data;
}

class StaticDataPostProcess {
public:
    StaticDataPostProcess() = default;
    // Indexes weapon_upgrade by weapon_id and vehicle_upgrade by vehicle_id
    // in the container held by StaticDb.
    static void Exec();
    // The same for the container given; Data::Init runs it on the container
    // it fills, so a second container never touches the process-wide one.
    static void Exec(StaticData::Data& db);
};

}  // namespace MMO::DbProxy
