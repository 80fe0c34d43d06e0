/*
 * Turns the local player's actions into server requests, where the base item refuses them by
 * returning false. The item's own position is not changed here.
 */
#include "client/game/MyItem.h"

#include "client/game/GameOperations.h"

namespace MMO::Client::Vantor {

bool MyItem::RequestMove(float dt, const Vec3& position, float roll, uint8_t flags) {
    // True means that the request was handed to the operation, not that it was sent or accepted.
    Operations::Move::SendRequest(Game(), dt, position, roll, flags, nullptr);
    return true;
}

bool MyItem::RequestLookToPoint(const Vec3& point) {
    Operations::LookToPoint::SendRequest(Game(), *this, point, nullptr);
    return true;
}

bool MyItem::RequestJump() {
    Operations::Cl2Sv_Jump::SendRequest(Game(), nullptr);
    return true;
}

bool MyItem::TryCreateExplosion(const Vec3& position, int32_t bulletId, int32_t targetItemId,
                                int32_t weaponId) {
    // The position and ids are passed on unchecked.
    Operations::CreateExplosion::SendRequest(Game(), *this, position, bulletId, targetItemId, weaponId,
                                             nullptr);
    return true;
}

}  // namespace MMO::Client::Vantor
