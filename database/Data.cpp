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

namespace {
// Compares an encoding, written a piece at a time, with the bytes it must
// give back.
class EncodingCheck {
public:
    explicit EncodingCheck(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    // Encodes one piece with write(VorbWriter&) and compares it with the
    // bytes that follow the pieces before.
    template <class Write>
    void Expect(Write write) {
        if (!m_matches) return;
        m_piece.clear();
        {
            Oradun::Vorb::VorbWriter w(m_piece);
            write(w);
        }
        const std::span<const uint8_t> rest = m_bytes.subspan(m_at);
        m_matches = m_piece.size() <= rest.size() && std::equal(m_piece.begin(), m_piece.end(), rest.begin());
        if (m_matches) m_at += m_piece.size();
    }
    // False once a piece differed or ran past the end.
    bool Matches() const { return m_matches; }
    size_t Left() const { return m_bytes.size() - m_at; }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_matches = true;
    std::vector<uint8_t> m_piece;
};

void ReadMember(Oradun::Vorb::VorbReader& r, Oradun::Vorb::NString& version) {
    Oradun::Vorb::detail::ReadValue(r, version);
}

// Reads one table as the serializer would (presence byte, count, then key
// and row per entry), but puts the rows side by side in one block that every
// row pointer shares: no allocation and no control block per row. A held
// row keeps its table's block alive.
template <class Row>
void ReadMember(Oradun::Vorb::VorbReader& r, Table<Row>& out) {
    namespace detail = Oradun::Vorb::detail;
    if (r.ReadByte() != 0) {
        out.reset();
        return;
    }
    auto map = std::make_shared<TableMap<Row>>();
    const int32_t n = detail::ReadCount(r, 2);
    if (n > 0) {
        // Every entry but the content's last takes a key byte, a presence
        // byte and a byte per column: honest content gets its exact room,
        // and a count larger than the bytes could fill reserves no more than
        // rows of those bytes would take.
        constexpr size_t kMinEntryBytes = 2 + std::tuple_size_v<decltype(Row::VorbMembers())>;
        const size_t room = std::min<size_t>(size_t(n), r.Remaining() / kMinEntryBytes + 1);
        map->Reserve(room);
        auto rows = std::make_shared<std::vector<Row>>();
        rows->reserve(room);
        std::vector<bool> present;
        present.reserve(room);
        for (int32_t i = 0; i < n; ++i) {
            int64_t key = 0;
            detail::ReadValue(r, key);
            present.push_back(r.ReadByte() == 0);
            if (present.back()) {
                rows->emplace_back();
                detail::ReadBody(r, rows->back());
            }
            // Rows are pointed at once all are read: the block may still move.
            if (!map->TryAdd(key, nullptr))
                throw Oradun::Vorb::ArgumentError("An item with the same key has already been added.");
        }
        size_t at = 0, entry = 0;
        for (auto& [key, row] : *map)
            if (present[entry++]) row = std::shared_ptr<const Row>(rows, &(*rows)[at++]);
    }
    out = std::move(map);
}

// The written forms of the members ReadMember reads, a piece per row.
void ExpectMember(EncodingCheck& check, const Oradun::Vorb::NString& version) {
    check.Expect([&](Oradun::Vorb::VorbWriter& w) { Oradun::Vorb::detail::WriteValue(w, version); });
}

// A table's form: presence byte, count, then each key and row.
template <class Row>
void ExpectMember(EncodingCheck& check, const Table<Row>& table) {
    check.Expect([&](Oradun::Vorb::VorbWriter& w) {
        w.Write(0);
        Oradun::Vorb::PrimitivesConvertion::WriteIntZigzag(w, int32_t(table->Count()));
    });
    for (const auto& entry : *table)
        check.Expect([&](Oradun::Vorb::VorbWriter& w) {
            Oradun::Vorb::detail::WriteValue(w, entry.first);
            Oradun::Vorb::detail::WriteValue(w, entry.second);
        });
}
}  // namespace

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
                ReadMember(r, m.Ref(rt));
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
    // content encodes back to the bytes it came from, and to no fewer. The
    // encoding is compared a row at a time, so that the check does not hold
    // a second copy of the file.
    EncodingCheck check(bytes);
    check.Expect([](Oradun::Vorb::VorbWriter& w) { w.Write(0); });
    std::apply([&](const auto&... member) { (ExpectMember(check, member.Get(rt)), ...); }, VorbMembers());
    if (!check.Matches()) throw FormatError("override content is cut short or malformed");
    if (check.Left() > 0)
        throw FormatError("override content has " + std::to_string(check.Left()) + " bytes after the record");
    return rt;
}

}  // namespace MMO::DbProxy::StaticData
