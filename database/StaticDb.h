#pragma once
// The process-wide content container, built from the built-in rows on first
// use, and the two ways the reception server replaces its replicated tables.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "database/Data.h"

namespace MMO::DbProxy {

class StaticDb {
public:
    // The container. The first call builds it once, even with several threads
    // calling at the same time; the build may itself call Instance().
    static StaticData::Data& Instance();

    // A new vehicle row of no table: speed, hardness, attackspeed and damage
    // present with 0, every other column absent.
    static std::shared_ptr<StaticData::vehicle> InstantiateVehicleRecord();

    // Override file: decodes the content and, only when it is whole, installs
    // its 14 tables (new map objects; holders of the old maps keep them) and
    // sets DATA_VERSION to its version. On failure nothing changes, false is
    // returned and *error (if given) says why.
    static bool LoadOverride(std::span<const uint8_t> bytes, std::string* error = nullptr);

    // Database event: clears the live bullet, interactor, vehicle and weapon
    // maps in place and refills them with the received rows in received order.
    // The other tables, the indexes and DATA_VERSION stay. A received map that
    // is absent leaves its live map alone; an absent row refuses the whole
    // refill (std::invalid_argument) before anything changes.
    static void RefillFromEvent(const StaticData::Data::ReplicateTables& received);

private:
    static std::unique_ptr<StaticData::Data> m_data;
};

}  // namespace MMO::DbProxy
