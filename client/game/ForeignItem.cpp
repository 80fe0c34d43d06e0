/*
 * Keeps the snapshot and settles ownership once, at construction; a local avatar that appears
 * later does not change the answer by itself.
 */
#include "client/game/ForeignItem.h"

#include "client/game/MyItem.h"
#include "client/game/NetGame.h"

namespace MMO::Client::Vantor {

ForeignItem::ForeignItem(int32_t id, EItemType type, EAiType aiType, NetGame& game, int32_t avatarItemId,
                         std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot)
    : AvatarItem(id, type, aiType, game), m_replication(std::move(snapshot)) {
    if (const auto& avatar = game.Avatar()) m_bIsMine = avatarItemId == avatar->Id();
}

}  // namespace MMO::Client::Vantor
