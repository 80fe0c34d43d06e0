#pragma once
// A projectile in flight.
#include <memory>

#include "client/game/ForeignItem.h"
#include "database/ContentRows.h"

namespace MMO::Client::Vantor::Items {

class Bullet : public ForeignItem {
public:
    // The type is Bullet whatever is passed. Throws the table's missing-key
    // error for a bullet id the database lacks.
    Bullet(int32_t id, EItemType type, NetGame& game, int32_t avatarItemId,
           std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot);

    const std::shared_ptr<const MMO::DbProxy::StaticData::bullet>& DbRecord() const { return m_record; }
    int32_t CasterId() const { return m_casterId; }
    // The cached caster avatar, or null.
    std::shared_ptr<Item> Caster() const;
    // The caster's team; -1 without a cached caster.
    int32_t Team() const override;

    int32_t WeaponDbId = 0;
    int32_t SlotId = 0;
    int32_t TargetItemId = -1;   // homing target; -1 none
    std::weak_ptr<Item> Target;  // that avatar when cached at creation
    Vec3 StartForward;

private:
    std::shared_ptr<const MMO::DbProxy::StaticData::bullet> m_record;
    int32_t m_casterId = 0;
};

}  // namespace MMO::Client::Vantor::Items
