/*
 * Builds the process-wide container on first use and replaces its tables afterwards. Instance
 * publishes a container through g_ready only after Init succeeds, so the lock-free path cannot
 * return a partly filled one. LoadOverride and RefillFromEvent both fetch the container through
 * Instance, so either may trigger that first build.
 */
#include "database/StaticDb.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "base/ScopeExit.h"

namespace MMO::DbProxy {

using StaticData::Data;

std::unique_ptr<Data> StaticDb::m_data;

namespace {
std::atomic<Data*> g_ready{nullptr};
std::mutex g_buildMutex;
}  // namespace

Data& StaticDb::Instance() {
    if (Data* d = g_ready.load(std::memory_order_acquire)) return *d;
    std::lock_guard lock(g_buildMutex);
    // A thread that waited for the mutex may find the container already built; the mutex supplies
    // the ordering, so a relaxed load is enough.
    if (Data* d = g_ready.load(std::memory_order_relaxed)) return *d;
    m_data = std::make_unique<Data>();
    // A failed build leaves no half-filled container; the next use retries.
    Oradun::ScopeExit dropHalfBuilt([] { m_data.reset(); });
    m_data->Init();
    dropHalfBuilt.Release();
    // Pairs with the acquire load at the top: a thread that sees the pointer also sees everything
    // Init wrote.
    g_ready.store(m_data.get(), std::memory_order_release);
    return *m_data;
}

std::shared_ptr<StaticData::vehicle> StaticDb::InstantiateVehicleRecord() {
    auto v = std::make_shared<StaticData::vehicle>();
    v->speed = Zoz2Od::MakeInt(0);
    v->hardness = Zoz2Od::MakeInt(0);
    v->attackspeed = Zoz2Od::MakeInt(0);
    v->damage = Zoz2Od::MakeInt(0);
    return v;
}

bool StaticDb::LoadOverride(std::span<const uint8_t> bytes, std::string* error) {
    try {
        // Decoding comes first, so malformed bytes end in the catch before the live tables are
        // touched.
        Data::ReplicateTables rt = Data::ReplicateTables::ReadOverride(bytes);
        Data& db = Instance();
        rt.OwerrideDbTables(db);
        Data::DATA_VERSION = *rt.m_version;
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

namespace {
template <class Map>
void CheckRows(const std::shared_ptr<Map>& received, const char* name) {
    if (!received) return;
    for (const auto& entry : *received)
        if (!entry.second)
            throw std::invalid_argument(std::string("received table '") + name + "' has an absent row");
}
template <class Map>
void Refill(Map& live, const std::shared_ptr<Map>& received) {
    if (!received) return;
    // Refilling a map with itself would clear it first.
    if (&live == received.get()) return;
    live.Clear();
    for (const auto& [key, row] : *received) live.Add(key, row);
}
}  // namespace

void StaticDb::RefillFromEvent(const Data::ReplicateTables& received) {
    // All four maps are checked before the first Clear; otherwise an absent weapon row would
    // surface after bullet was already replaced.
    CheckRows(received.bullet, "bullet");
    CheckRows(received.interactor, "interactor");
    CheckRows(received.vehicle, "vehicle");
    CheckRows(received.weapon, "weapon");
    Data::ReplicateTables live = Instance().GetReplicationTables();
    Refill(*live.bullet, received.bullet);
    Refill(*live.interactor, received.interactor);
    Refill(*live.vehicle, received.vehicle);
    Refill(*live.weapon, received.weapon);
}

}  // namespace MMO::DbProxy
