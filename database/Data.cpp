#include "database/Data.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <tuple>

#include "model/serializer/VorbErrors.h"
#include "model/serializer/VorbSerializer.h"

namespace MMO::DbProxy::StaticData {

Data::Data() {
#define RC_NEW_TABLE(name) name = std::make_shared<TableMap<StaticData::name>>();
    RC_STATIC_DATA_TABLES(RC_NEW_TABLE)
#undef RC_NEW_TABLE
}

Data::ReplicateTables Data::GetReplicationTables() const {
    ReplicateTables rt;
#define RC_SHARE_TABLE(name) rt.name = name;
    RC_REPLICATED_TABLES(RC_SHARE_TABLE)
#undef RC_SHARE_TABLE
    return rt;
}

namespace {
template <class Row, class Key>
void AppendIndex(UpgradeIndex<Row>& index, const TableMap<Row>& table, Key Row::*column) {
    for (const auto& [id, row] : table) {
        if (!row || !(row.get()->*column)) continue;
        int64_t k = (row.get()->*column)->Value();
        auto* list = index.Find(k);
        if (!list) list = &index.Add(k, {});
        list->push_back(row);
    }
}
}  // namespace

void Data::IndexUpgradeTables() {
    AppendIndex(weapon_upgrade_4IDweapon_id, *weapon_upgrade, &StaticData::weapon_upgrade::weapon_id);
    AppendIndex(vehicle_upgrade_4IDvehicle_id, *vehicle_upgrade, &StaticData::vehicle_upgrade::vehicle_id);
}

Data::ReplicateTables::ReplicateTables() : m_version(Data::DATA_VERSION) {
#define RC_NEW_TABLE(name) name = std::make_shared<TableMap<StaticData::name>>();
    RC_REPLICATED_TABLES(RC_NEW_TABLE)
#undef RC_NEW_TABLE
}

void Data::ReplicateTables::OwerrideDbTables(Data& db) const {
#define RC_CHECK_TABLE(name) \
    if (!name) throw std::invalid_argument("replicated table '" #name "' is absent");
    RC_REPLICATED_TABLES(RC_CHECK_TABLE)
#undef RC_CHECK_TABLE
#define RC_INSTALL_TABLE(name) db.name = name;
    RC_REPLICATED_TABLES(RC_INSTALL_TABLE)
#undef RC_INSTALL_TABLE
    // The indexes follow the installed upgrade tables, so prices, times and
    // maximum levels come from the same rows as the tables.
    db.weapon_upgrade_4IDweapon_id.Clear();
    db.vehicle_upgrade_4IDvehicle_id.Clear();
    db.IndexUpgradeTables();
}

Data::ReplicateTables Data::ReplicateTables::ReadOverride(std::span<const uint8_t> bytes) {
    using Oradun::Vorb::FormatError;
    if (bytes.size() > kMaxOverrideBytes)
        throw FormatError("override content of " + std::to_string(bytes.size()) + " bytes exceeds " +
                          std::to_string(kMaxOverrideBytes));
    Oradun::Vorb::VorbReader r(bytes);
    if (r.AtEnd() || r.ReadByte() != 0) throw FormatError("override content holds no replicated tables");
    ReplicateTables rt;
    // Member by member, so that content cut short fails instead of leaving
    // the missing tables empty.
    std::apply(
        [&](const auto&... member) {
            auto one = [&](const auto& m) {
                if (r.AtEnd())
                    throw FormatError(std::string("override content ends before '") + m.name + "'");
                Oradun::Vorb::detail::ReadValue(r, m.Ref(rt));
            };
            (one(member), ...);
        },
        VorbMembers());
    if (!rt.m_version) throw FormatError("override content has no version");
    if (rt.m_version->size() > kMaxVersionLength)
        throw FormatError("override version of " + std::to_string(rt.m_version->size()) + " bytes exceeds " +
                          std::to_string(kMaxVersionLength));
#define RC_CHECK_TABLE(name)                                                     \
    if (!rt.name) throw FormatError("override content lacks table '" #name "'"); \
    for (const auto& entry : *rt.name)                                           \
        if (!entry.second) throw FormatError("override content has an absent row in '" #name "'");
    RC_REPLICATED_TABLES(RC_CHECK_TABLE)
#undef RC_CHECK_TABLE
    // A reader stops quietly where the bytes end, so a cut inside a row or a
    // text would still decode. Every value has exactly one written form: whole
    // content encodes back to the bytes it came from, and to no fewer.
    std::vector<uint8_t> again = Oradun::Vorb::VorbSerializer().Serialize(rt);
    if (again.size() > bytes.size() || !std::equal(again.begin(), again.end(), bytes.begin()))
        throw FormatError("override content is cut short or malformed");
    if (again.size() < bytes.size())
        throw FormatError("override content has " + std::to_string(bytes.size() - again.size()) +
                          " bytes after the record");
    return rt;
}

}  // namespace MMO::DbProxy::StaticData
