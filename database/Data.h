#pragma once
// The content tables: one insertion-ordered map per table, keyed by the row's
// id (level2killxp by caster_level), plus the two upgrade indexes. Maps, rows
// and column values are shared with every holder and never changed after they
// are stored; replacing a map in the container leaves old holders their map.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/OrderedMap.h"
#include "database/AccountRows.h"
#include "database/ContentRows.h"
#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbValues.h"

// Every table of the container, in schema order.
#define RC_STATIC_DATA_TABLES(X) \
    X(vehicle)                   \
    X(vehicle_slots)             \
    X(vehicle_shop_item)         \
    X(vehicle_upgrade)           \
    X(npc)                       \
    X(weapon)                    \
    X(weapon_upgrade)            \
    X(weapon_loot)               \
    X(bullet)                    \
    X(interactor)                \
    X(bullet_type)               \
    X(bullet_trajectory)         \
    X(damage_type)               \
    X(weapon_type)               \
    X(weapon_slot_type)          \
    X(weapon_upgrade_type)       \
    X(custom_item_type)          \
    X(clan_booster_type)         \
    X(clan_request_type)         \
    X(region)                    \
    X(box)                       \
    X(box_item)                  \
    X(box_item_drop)             \
    X(box_drop)                  \
    X(daily_reward)              \
    X(account_daily_reward)      \
    X(reward_info)               \
    X(exp_info)                  \
    X(levelup)                   \
    X(level2killxp)              \
    X(custom_item)               \
    X(clan_booster)              \
    X(clan_level)                \
    X(text)                      \
    X(account)                   \
    X(account_settings)          \
    X(account_event_types)       \
    X(events_log)                \
    X(week_xp_event)             \
    X(bans)                      \
    X(storage)                   \
    X(item)                      \
    X(friends)                   \
    X(clan)                      \
    X(clan_booster_item)         \
    X(clan_requests)             \
    X(special_offers)            \
    X(bundles)                   \
    X(bundles_purchased)         \
    X(gem_packs)                 \
    X(inapp)                     \
    X(sales)

// The replicated tables, in their wire order.
#define RC_REPLICATED_TABLES(X) \
    X(bullet)                   \
    X(interactor)               \
    X(vehicle)                  \
    X(weapon)                   \
    X(exp_info)                 \
    X(levelup)                  \
    X(weapon_upgrade)           \
    X(box)                      \
    X(bundles)                  \
    X(box_item)                 \
    X(box_item_drop)            \
    X(vehicle_upgrade)          \
    X(vehicle_shop_item)        \
    X(vehicle_slots)

namespace MMO::DbProxy::StaticData {

// One table: row key to shared read-only row, in insertion order. Add refuses
// a key already present (DuplicateKeyError), At is the strict lookup
// (KeyNotFoundError), Find / TryGetValue the trying ones.
template <class Row>
using TableMap = Oradun::Vorb::OrderedMap<int64_t, std::shared_ptr<const Row>>;
template <class Row>
using Table = std::shared_ptr<TableMap<Row>>;

// Rows of one table grouped by a column, in table order.
template <class Row>
using UpgradeIndex = Oradun::Vorb::OrderedMap<int64_t, std::vector<std::shared_ptr<const Row>>>;

class Data {
public:
    class ReplicateTables;

    // Version of the content held; sent at login, replaced by a file override.
    static inline std::string DATA_VERSION = "19.03.2021 17:59:06";

#define RC_DECLARE_TABLE(name) Table<StaticData::name> name;
    RC_STATIC_DATA_TABLES(RC_DECLARE_TABLE)
#undef RC_DECLARE_TABLE

    // weapon_upgrade rows by weapon_id, vehicle_upgrade rows by vehicle_id.
    UpgradeIndex<StaticData::weapon_upgrade> weapon_upgrade_4IDweapon_id;
    UpgradeIndex<StaticData::vehicle_upgrade> vehicle_upgrade_4IDvehicle_id;

    // Every table a new empty map, both indexes empty.
    Data();

    // Fills this container with the built-in rows and builds its indexes;
    // StaticDb calls it once on the process-wide container.
    void Init();

    // A new record (version = DATA_VERSION now) holding this container's own
    // 14 replicated maps, not copies.
    ReplicateTables GetReplicationTables() const;

    // Appends the rows of weapon_upgrade and vehicle_upgrade, in table order,
    // to the lists of their weapon_id / vehicle_id. Rows lacking the key
    // column are left out. Does not clear first.
    void IndexUpgradeTables();
};

// The replicated tables: the body of the database event and the whole content
// of the override file.
class Data::ReplicateTables {
public:
    Oradun::Vorb::NString m_version;
#define RC_DECLARE_TABLE(name) Table<StaticData::name> name;
    RC_REPLICATED_TABLES(RC_DECLARE_TABLE)
#undef RC_DECLARE_TABLE

    VORB_RECORD(ReplicateTables, m_version, bullet, interactor, vehicle, weapon, exp_info, levelup,
                weapon_upgrade, box, bundles, box_item, box_item_drop, vehicle_upgrade, vehicle_shop_item,
                vehicle_slots)

    // Version = DATA_VERSION now, every table a new empty map.
    ReplicateTables();

    // Installs this record's 14 maps into db in place of db's own map objects,
    // then rebuilds db's upgrade indexes from the new maps. Refuses (throws
    // std::invalid_argument, installs nothing) when a map is absent. Does not
    // touch DATA_VERSION.
    void OwerrideDbTables(Data& db) const;

    // Largest override file, and largest database download (the download
    // stops at the same size, since it becomes the file). The built-in
    // replicated content encodes to well under 1 MiB and decodes to under 4
    // times its size; rows of absent columns only take about 11 times
    // theirs, so this keeps a hostile file to a few hundred MiB at most.
    // [Units: bytes]
    static constexpr std::size_t kMaxOverrideBytes = 16u * 1024u * 1024u;
    // Longest version text; the versions are dates ("19.03.2021 17:59:06").
    // [Units: bytes]
    static constexpr std::size_t kMaxVersionLength = 64;

    // Decodes override-file content. The content must be whole and nothing
    // more: the record, its version (at most kMaxVersionLength bytes) and all
    // 14 tables present, no absent row, no bytes after the record, at most
    // kMaxOverrideBytes in all (refused before decoding). Anything else
    // throws (a serializer error or Oradun::Vorb::FormatError). The rows of
    // each table share one block (see ReadMember in Data.cpp).
    static ReplicateTables ReadOverride(std::span<const uint8_t> bytes);
};

}  // namespace MMO::DbProxy::StaticData
