/*
 * Fills a projectile once from its replication snapshot; the caster is then looked up by id on
 * each call, so Team follows whatever avatar is cached at that moment.
 */
#include "client/game/Bullet.h"

#include "client/game/NetGame.h"
#include "database/StaticDb.h"

namespace MMO::Client::Vantor::Items {

Bullet::Bullet(int32_t id, EItemType, NetGame& game, int32_t avatarItemId,
               std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot)
    : ForeignItem(id, EItemType::Bullet, EAiType::None, game, avatarItemId, snapshot) {
    // Without a snapshot a default one is read, and its id still goes through the table lookup
    // below.
    const auto snap = snapshot.value_or(MMO::Common::Events::ItemReplicationSnapshot{});
    m_record = MMO::DbProxy::StaticDb::Instance().bullet->At(snap.m_id);
    m_casterId = snap.m_casterId;
    WeaponDbId = snap.m_weaponId;
    SlotId = snap.m_slotId;
    if (snap.m_forward) StartForward = *snap.m_forward;
    // Replaces the base constructor's answer, which compared avatarItemId; without a cached caster
    // that answer stays.
    if (auto caster = Caster()) m_bIsMine = caster->IsMine();
    if (snap.m_targetId >= 0) {
        TargetItemId = snap.m_targetId;
        Target = game.TryGetItem(EItemType::Avatar, snap.m_targetId);
    }
}

std::shared_ptr<Item> Bullet::Caster() const {
    return Game().TryGetItem(EItemType::Avatar, m_casterId);
}

int32_t Bullet::Team() const {
    auto caster = Caster();
    return caster ? caster->Team() : -1;
}

}  // namespace MMO::Client::Vantor::Items
