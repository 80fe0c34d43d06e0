#pragma once
// Small containers of hand-made rows for the rule tests.
#include <memory>

#include "database/Data.h"

namespace RulesFixture {

namespace SD = MMO::DbProxy::StaticData;

inline SD::VInt I(int32_t v) {
    return Zoz2Od::MakeInt(v);
}
inline SD::VFloat F(float v) {
    return Zoz2Od::MakeFloat(v);
}

// A new row filled by `fill`, shared read-only as the tables hold it.
template <class Row, class Fill>
std::shared_ptr<const Row> Make(Fill fill) {
    auto r = std::make_shared<Row>();
    fill(*r);
    return r;
}

// Adds a row under `key` and returns it.
template <class Row, class Fill>
std::shared_ptr<const Row> Put(SD::Table<Row>& table, int64_t key, Fill fill) {
    auto r = Make<Row>(fill);
    table->Add(key, r);
    return r;
}

inline std::shared_ptr<const SD::weapon_upgrade> PutWeaponUpgrade(SD::Data& d, int id, int weaponId,
                                                                  int level, float power, float power2,
                                                                  int price, int time) {
    return Put(d.weapon_upgrade, id, [&](SD::weapon_upgrade& r) {
        r.id = I(id);
        r.weapon_id = I(weaponId);
        r.upgrade_level = I(level);
        r.power = F(power);
        r.power2 = F(power2);
        r.price = I(price);
        r.time = I(time);
        r.min_player_level = I(1);
    });
}

}  // namespace RulesFixture
