#pragma once
// Every avatar but the local player's, and the base of projectiles and
// weapons on the ground.
#include <optional>

#include "client/game/AvatarItem.h"

namespace MMO::Client::Vantor {

class ForeignItem : public AvatarItem {
public:
    // IsMine: avatarItemId is the local avatar's id (false without one).
    ForeignItem(int32_t id, EItemType type, EAiType aiType, NetGame& game, int32_t avatarItemId,
                std::optional<MMO::Common::Events::ItemReplicationSnapshot> snapshot);

    bool IsMine() const override { return m_bIsMine; }
    void IsMine(bool value) override { m_bIsMine = value; }

    // The server's description at subscription.
    const std::optional<MMO::Common::Events::ItemReplicationSnapshot>& Replication() const {
        return m_replication;
    }

protected:
    bool m_bIsMine = false;

private:
    std::optional<MMO::Common::Events::ItemReplicationSnapshot> m_replication;
};

}  // namespace MMO::Client::Vantor
