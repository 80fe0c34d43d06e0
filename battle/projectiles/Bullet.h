#pragma once
// The views of projectiles in flight: the server announces a projectile and
// removes it; the view flies it here from its launch with its bullet row's
// speed, life time and trajectory, checks for hits on a fixed interval,
// shows the effects and, on the client whose projectile it is, reports the
// explosion (once, or once per robot an area explosion catches).
#include <cstdint>
#include <memory>
#include <string>

#include "app/helpers/QueueList.h"
#include "battle/views/ItemView.h"
#include "database/StaticDataEnums.h"
#include "engine/core/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace Oradun::Engine {
class ObjectTemplate;
class ParticleSystemComponent;
}  // namespace Oradun::Engine
namespace Oradun::Physics {
class Rigidbody;
class Collider;
}  // namespace Oradun::Physics
namespace Oradun::Render {
class TrailRenderer;
}
namespace Battle {
class ObjectInPool;
}
namespace MMO::Client::Vantor::Items {
class Bullet;
}

namespace LevelObjects::Bullets {

using MMO::DbProxy::StaticData::EBulletTrajectory;
using MMO::DbProxy::StaticData::EBulletType;

class Bullet : public ItemView, public Utils::IUpdatable {
public:
    using Vector3 = Oradun::Engine::Vector3;
    using TemplatePtr = std::shared_ptr<const Oradun::Engine::ObjectTemplate>;

    static constexpr float kCheckPeriod = 0.03f;  // [Units: s]
    static constexpr int kShieldLayer = 17;
    static constexpr int kLocalHitBoxLayer = 21;
    static constexpr Oradun::Physics::LayerMask kDefaultMask = 1u;  // "Default" blocks area explosions
    static constexpr float kHomingCloseDistance = 15.0f;            // [Units: wu]
    static constexpr float kNukeHeight = 140.0f;                    // [Units: wu]
    static constexpr float kNukeGround = 10.0f;                     // [Units: wu]
    static constexpr float kHitEffectRelease = 5.0f;                // [Units: s]
    static constexpr float kExplosionEffectRelease = 7.0f;          // [Units: s]
    static constexpr int kMaxParticleEdits = 10;

    // "Bullet", "BulletMLRS", "BulletPatriot" with their template fields.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    Bullet();
    ~Bullet() override;

    // Template fields: child names of the effects, effect template names, the
    // hit mask as comma-separated layer numbers.
    std::string m_viewEffectName = "View", m_trailEffectName = "Trail";
    std::string m_explosionEffectName, m_hitExplosionEffectName, m_maskLayers;
    Oradun::Engine::ParticleSystemComponent* m_viewEffect = nullptr;
    Oradun::Engine::ParticleSystemComponent* m_trailEffect = nullptr;
    TemplatePtr m_explosionEffect, m_hitExplosionEffect;
    Oradun::Physics::LayerMask m_mask = 0;
    float m_destroyDelay = 1.0f;
    bool m_destroyOnCollision = false;
    bool m_createExplosionOnEndTime = true;

    bool m_bExplosion = false;
    float m_fStartTime = -1.0f;
    Vector3 m_vStartPos;
    float m_fOldUpdateTime = 0.0f;
    Vector3 m_oldCheckPos;
    Vector3 m_startTargetPos;

    // The hit mask of this flight.
    Oradun::Physics::LayerMask FlightMask() const { return m_flightMask; }

    // ItemView.
    float DestroyDelay() const override { return m_destroyDelay; }
    void OnAttachItem() override;
    void OnDetachItem() override;
    void OnCollision(const Oradun::Physics::Collision& col) override;
    void OnStart() override;
    void OnEnd() override;

    // In slot order.
    virtual void OnAwakeFromPool(bool bAwake);
    void DoUpdate() override;
    virtual void OnUpdateHomingMissiles(ItemView& target, float fDt);
    virtual void OnHit(Oradun::Physics::Collider* col, const Vector3& vPos);
    virtual void Explosion(const Vector3& vPos);

    void CheckBulletCollision();
    void ExplosionGrenate(const Vector3& pos);

    MMO::Client::Vantor::Items::Bullet* BulletItem() const;

protected:
    void Awake() override;
    float Now() const;
    EBulletTrajectory Trajectory() const;
    EBulletType Type() const;
    float Speed() const;
    bool IsMine() const;
    // Face a direction (nothing for a zero one).
    void Face(const Vector3& dir);
    Vector3 Forward() const;
    // The launch: position, times, the hit check begun.
    void LaunchReset();
    void StopHitCheck();
    // Out of the update queue when in it.
    void LeaveQueue();
    void Report(const Vector3& pos, int32_t targetItemId);
    // The trail vanishes at once: no velocity, live particles see-through.
    void FadeTrail();
    void SpawnExplosionEffect(const Vector3& vPos);
    // The physics body flies it: the straight-line step leaves it alone.
    virtual bool MovedByBody() const { return false; }
    // The scene view of an item; null when it has none.
    ItemView* ViewOf(const MMO::Client::Vantor::Item& item) const;
    // Kinematic on and off, then velocity along StartForward x speed.
    void LaunchBody(Oradun::Physics::Rigidbody& body);

    Oradun::Physics::LayerMask m_flightMask = 0;
    Battle::ObjectInPool* m_pool = nullptr;
    Oradun::Engine::Subscription m_awakeSub;
};

// A launcher rocket flown by its physics body, bent by gravity after a delay.
class BulletMLRS : public Bullet {
public:
    Oradun::Physics::Rigidbody* m_rigid = nullptr;
    std::string m_roketViewName = "View";
    Oradun::Engine::Transform* m_roketView = nullptr;
    float m_gravityDelayTime = 0.0f;  // [Units: s]
    Vector3 m_gravity;                // added to the velocity each frame
    Oradun::Render::TrailRenderer* m_trail = nullptr;

    void OnAwakeFromPool(bool bAwake) override;
    void OnAttachItem() override;
    void DoUpdate() override;
    void OnHit(Oradun::Physics::Collider* col, const Vector3& vPos) override;
    void Explosion(const Vector3& vPos) override;

protected:
    void Awake() override;
    bool MovedByBody() const override { return m_rigid != nullptr; }
    void TurnAndRescale();
};

// A homing rocket flown by its physics body: up, then level, then the dive.
class BulletPatriot : public BulletMLRS {
public:
    float m_upDelay = 0.0f, m_upPower = 0.0f, m_homingDelay = 0.0f, m_homingPower = 1.0f;
    float m_distanceToLower = 0.0f, m_distanceNoPhysics = 0.0f;

    void DoUpdate() override;
    void OnUpdateHomingMissiles(ItemView& target, float fDt) override;
};

}  // namespace LevelObjects::Bullets
