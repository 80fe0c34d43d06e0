#pragma once
// The local player's avatar: always its own, and the path of the player's
// move, look, jump and explosion requests.
#include "client/game/AvatarItem.h"

namespace MMO::Client::Vantor {

class MyItem : public AvatarItem {
public:
    MyItem(int32_t id, EItemType type, NetGame& game) : AvatarItem(id, type, EAiType::None, game) {}

    bool IsMine() const override { return true; }
    using AvatarItem::IsMine;

    bool RequestMove(float dt, const Vec3& position, float roll, uint8_t flags) override;
    bool RequestLookToPoint(const Vec3& point) override;
    bool RequestJump() override;
    // Reports where a projectile of the local player exploded.
    bool TryCreateExplosion(const Vec3& position, int32_t bulletId, int32_t targetItemId, int32_t weaponId);
};

}  // namespace MMO::Client::Vantor
