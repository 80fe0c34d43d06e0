#pragma once
// A weapon lying on the ground for pick-up.
#include <memory>

#include "client/game/ForeignItem.h"
#include "database/ContentRows.h"

namespace MMO::Client::Vantor::Items {

class Weapon : public ForeignItem {
public:
    // Throws the table's missing-key error for a weapon id the database lacks.
    Weapon(int32_t id, EItemType type, NetGame& game, int32_t avatarItemId,
           std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot);

    const std::shared_ptr<const MMO::DbProxy::StaticData::weapon>& DbRecord() const { return m_record; }
    int32_t Team() const override { return -1; }

private:
    std::shared_ptr<const MMO::DbProxy::StaticData::weapon> m_record;
};

}  // namespace MMO::Client::Vantor::Items
