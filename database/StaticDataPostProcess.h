#pragma once
// Builds the upgrade indexes of the live container once its rows are in.

namespace MMO::DbProxy {

class StaticDataPostProcess {
public:
    StaticDataPostProcess() = default;
    // Indexes weapon_upgrade by weapon_id and vehicle_upgrade by vehicle_id
    // in the container held by StaticDb. Run at the end of its first build.
    static void Exec();
};

}  // namespace MMO::DbProxy
