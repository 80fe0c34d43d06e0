#pragma once
// The item view's adapter to its robot visual's animation state machine.
// Every call does nothing while the owner, its loaded visual or the visual's
// state machine is missing. Fire, reload, weapon type and bullet spawn are
// hashed but no call sets them.
#include <cstdint>

namespace Oradun::Engine {
class Animator;
}

namespace LevelObjects {
class ItemView;
}

namespace Scripts::Core {

class AnimController {
public:
    void Init(LevelObjects::ItemView* owner);

    void UpdateSpeed(float speed, float moveX, float moveY);
    void UpdateRoll(float angle, bool inRotatitionState);
    void SetGrounded(bool val);
    void SetFly(bool fly);
    // Alive again: the state machine goes back to its defaults first.
    void SetDead(bool dead);
    // 1 without owner, visual or state machine.
    float GetSpeedMult() const;
    void SetFire(bool) {}
    void SetReload(bool) {}
    void SetItemId(int32_t) {}
    void OnBulletSpawn() {}

    LevelObjects::ItemView* m_owner = nullptr;
    int32_t m_portSpeed = 0;
    int32_t m_portDead = 0;
    int32_t m_portFire = 0;
    int32_t m_portReload = 0;
    int32_t m_portItemType = 0;
    int32_t m_portGrounded = 0;
    int32_t m_portBulletSpawn = 0;
    int32_t m_portFly = 0;
    int32_t m_portRotationState = 0;
    int32_t m_portRollAngle = 0;
    int32_t m_portSpeedMult = 0;

private:
    Oradun::Engine::Animator* Machine() const;
    // The machine while its object is active; else null.
    Oradun::Engine::Animator* ActiveMachine() const;
};

}  // namespace Scripts::Core
