/*
 * Builds a ground weapon and binds it to its static database row once, at construction.
 */
#include "client/game/Weapon.h"

#include "database/StaticDb.h"

namespace MMO::Client::Vantor::Items {

Weapon::Weapon(int32_t id, EItemType type, NetGame& game, int32_t avatarItemId,
               std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot)
    : ForeignItem(id, type, EAiType::None, game, avatarItemId, snapshot) {
    // Without a snapshot the default one's weapon id is looked up instead.
    const auto snap = snapshot.value_or(MMO::Common::Events::ItemReplicationSnapshot{});
    m_record = MMO::DbProxy::StaticDb::Instance().weapon->At(snap.m_weaponId);
}

}  // namespace MMO::Client::Vantor::Items
