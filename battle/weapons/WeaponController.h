#pragma once
// The battle side of one equipped weapon of one robot: it turns fire
// requests (the local player's input, the HUD's buttons, the bots this
// client drives, the server's weapon states for every other robot) into
// attacks, traces ray weapons on the client and reports what the local
// robot's rays hit, sends projectile attacks, and drives the fire effects
// and the weapon view. The game server stays the authority over damage,
// ammunition and weapon states. MLRS and Patriot launch from a row of
// points in turn; HitBox and HitAbsorb are what the rays look for on the
// colliders they hit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/ViewInterfaces.h"
#include "battle/weapons/WeaponHooks.h"
#include "database/StaticDataEnums.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"
#include "model/events/EventEnums.h"
#include "model/operations/catalog/GameServerOperations.h"

namespace MMO::Client::Vantor {
class Item;
}
namespace MMO::Client::Vantor::Weapon {
class BaseWeapon;
}
namespace MMO::DbProxy::StaticData {
class weapon;
}
namespace Oradun::Engine {
class ComponentRegistry;
class EngineContext;
class ObjectTemplate;
class SceneObject;
class Transform;
}  // namespace Oradun::Engine
namespace Oradun::Physics {
struct RaycastHit;
}
namespace Oradun::Engine {
class AudioSource;
}
namespace Scripts::Sound {
class AudioEvent;
}

namespace LevelObjects {

class ItemView;
class ScatterController;
class TargeringModule;
class WeaponSlot;
class WeaponView;
class WeaponViewEffect;

enum class EWeaponShootType : int32_t { RAY = 0, BULLET = 1, GUIDED_BULLET = 2 };
enum class EWeaponFilterType : int32_t {
    PISTOL = 0,
    UMP = 1,
    RIFLE = 2,
    SHOTGUN = 3,
    SNIPER = 4,
    MELEE = 5,
    GRENADE = 6
};

// Layers of the project's table that the rays tell apart.
namespace WeaponLayers {
inline constexpr int kShield = 17;
inline constexpr int kHitBox = 18;
inline constexpr int kLocalHitBox = 21;
inline constexpr bool IsScenery(int layer) {
    return layer == 0 || layer == 8 || layer == 31;
}
}  // namespace WeaponLayers

// Hands out the weapon controllers' instance ids of one client.
struct WeaponControllerIds {
    int s_oldGenInstanceId = 0;
};

// A robot collider's part (EChunks).
class HitBox : public Oradun::Engine::Component {
public:
    HitBox() : Component(0, Oradun::Engine::kPassNone) {}
    // "HitBox": m_chunkType.
    static void Register(Oradun::Engine::ComponentRegistry& types);
    int32_t m_chunkType = 0;
    void OnHit() {}
};

// The absorber on an energy shield's collider: rays and explosions that
// meet it go to the shield view.
class HitAbsorb : public Oradun::Engine::Component, public IHitAbsorber {
public:
    HitAbsorb() : Component(0, Oradun::Engine::kPassNone) {}
    // "HitAbsorb".
    static void Register(Oradun::Engine::ComponentRegistry& types);
    IHitAbsorbListener* m_listener = nullptr;
    void Init(IHitAbsorbListener* listener) override { m_listener = listener; }
    virtual void OnHitRay(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm);
    virtual void OnHitExplosion(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm);
};

class WeaponController : public Oradun::Engine::Component, public ResourceManagment::IWeaponController {
public:
    using BaseWeaponPtr = std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon>;
    using EWeaponState = MMO::Common::Events::EWeaponState;
    using HitInfo = MMO::Common::Operations::TryAttack::HitInfo;
    using Vector3 = Oradun::Engine::Vector3;

    // [Units: s] a fading charge effect and a fire effect go this long after the end.
    static constexpr float kEffectFadeTime = 2.0f;
    // [Units: s] a launch effect of a projectile weapon lives this long.
    static constexpr float kLaunchEffectLifetime = 4.5f;
    // [Units: s] launch effects at most once per this.
    static constexpr float kLaunchEffectInterval = 0.1f;
    // [Units: s] remote robots' shoot delay is shorter by this.
    static constexpr float kRemoteDelayLead = 0.1f;

    WeaponController() : Component(0, Oradun::Engine::kPassUpdate) {}
    ~WeaponController() override;

    // "WeaponController" with its template fields (MLRS and Patriot
    // register their own names).
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields: effect and module template names, the muzzle child.
    std::string m_fireEffectName, m_endFireEffectName, m_shootDelayEffectName, m_targetingName;
    EWeaponShootType m_shootType = EWeaponShootType::RAY;
    bool m_activeOnlyInSuccessHit = false;
    int32_t m_animationItemId = 0;
    bool m_lockAttackToFirstBullet = false;
    bool m_oneShoot = false;
    float m_waitAnimationTime = 0.0f;  // [Units: s]
    bool m_forwardFromCamera = false;
    bool m_canFireOnFly = true;
    int32_t m_attackPointIndex = -1;
    // The equip sound and where it plays; neither is template data yet.
    Oradun::Engine::AudioSource* m_equippedSoundSource = nullptr;
    std::shared_ptr<Scripts::Sound::AudioEvent> m_equippedSound;
    EWeaponFilterType m_weaponFilterType = EWeaponFilterType::PISTOL;
    Oradun::Physics::LayerMask m_rayLayerMask = 0;

    // Run-time state.
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_fireEffect, m_shootDelayEffectPref,
        m_targetingPref;
    ScatterController* m_scatter = nullptr;
    BaseWeaponPtr m_baseWeapon;
    float m_traceDist = 0.0f;  // [Units: m] bullet speed times life time
    bool m_inFire = false;
    float m_shootEffectSpawnTime = 0.0f;
    Vector3 m_rayTraceEndPoint;
    int m_shootCount = 0;
    bool IsInAutoAttackMode = false;
    int InstanceId = -1;
    bool IsEquipped = false;
    // The mount's transform; the controller's own before Init.
    ResourceManagment::IWeaponSlot* Slot = nullptr;
    int SlotId = 0;
    bool IsEnable = false;
    float BeginFireTime = 0.0f;
    ItemView* Owner = nullptr;

    // IWeaponController.
    void Init(BaseWeaponPtr baseWeapon, ResourceManagment::IWeaponSlot* slot,
              ResourceManagment::IItemView* owner, int slotId) override;
    void PlayPickupEffect() override;
    void RefrashInstance(BaseWeaponPtr baseWeapon, ResourceManagment::IWeaponSlot* slot,
                         ResourceManagment::IItemView* owner) override;
    const BaseWeaponPtr& BaseWeapon() const override { return m_baseWeapon; }

    void InitVisual();
    void OnViewInited(WeaponView& view);
    void SetRayTargetPoint(const Vector3& rayPoint, bool autoAttack) {
        m_rayTraceEndPoint = rayPoint;
        IsInAutoAttackMode = autoAttack;
    }
    Vector3 GetRayTargetPoint() const { return m_rayTraceEndPoint; }
    bool CheckAttack() const { return IsInAutoAttackMode; }
    bool IsCanFire() const;
    void BeginFire();
    void EndFire(bool bFromSv);
    void OneShoot();
    void OnDeath();

    // Virtual operations, in slot order.
    virtual Oradun::Engine::Transform* BulletSpawnPoint();
    virtual void Attack();
    virtual void OnCastBullet();
    virtual void OnUpdate();
    virtual void BaseWeapon_OnChangeState(EWeaponState oldState);

    // Accessors.
    int32_t Id() const;
    const std::shared_ptr<const MMO::DbProxy::StaticData::weapon>& WeaponRecord() const;
    int32_t WeaponType() const;
    MMO::DbProxy::StaticData::EWeaponSlotType SlotType() const;
    TargeringModule* TargetingModule() const { return m_targeting; }
    bool IsInFire() const { return m_inFire; }
    int ShootCount() const { return m_shootCount; }
    float Range() const { return m_traceDist; }
    int32_t AnimationItemId() const { return m_animationItemId; }
    bool IsInReload() const;
    bool IsEmpty() const;
    bool IsInAim() const { return false; }
    bool CanMove() const;
    bool LockWeaponSlots() const;
    float ShootDelayProgress() const;
    WeaponView* View() const;
    // The live fire effect's object; null when none.
    Oradun::Engine::SceneObject* FireEffectObject() const;
    // The live charge effect's object; null when none.
    Oradun::Engine::SceneObject* ShootDelayEffectObject() const;
    // The weapon's owner item is the local player's avatar (not a turret
    // this client drives): only its weapons kick the local camera.
    bool IsLocalAvatar() const;
    bool IsMine() const;
    // The owner item's IsMine changed (a turret this client now drives, or
    // no longer): the local player's hit boxes leave or join the ray mask and
    // the targeting module is made or dropped.
    void OnOwnerChanged();

    // One ray: the id of the enemy item hit, or -1.
    int TraiceBullet(Oradun::Engine::Transform& from, int& chunkId, Vector3& hitPoint, bool createEffects,
                     bool applyScatter, bool increaseScatterProgress);
    Vector3 AddScatter(const Vector3& dir);
    // [Units: deg]
    float GetCurrScatter() const;

protected:
    void Awake() override;
    void Update() override { OnUpdate(); }
    void OnDestroy() override;

    // A template's instance under the spawn point at local zero: from the
    // effects pool when the template is pooled, else a new object.
    struct LiveEffect {
        Oradun::Engine::ObjectHandle object;
        bool pooled = false;
        // A pooled effect lives while this acquisition holds it.
        uint64_t acquisition = 0;
    };
    LiveEffect SpawnUnder(const std::shared_ptr<const Oradun::Engine::ObjectTemplate>& tmpl,
                          Oradun::Engine::Transform& parent);
    // Gone at once (0) or after the delay; pooled ones go back to their pool.
    // A fading effect still counts as live until it is gone.
    void Release(const LiveEffect& effect, float delay);
    Oradun::Engine::SceneObject* Resolve(const LiveEffect& effect) const;
    Oradun::Engine::Transform* SlotTransform() const;
    Oradun::Engine::EngineContext& Ctx() const;
    float Now() const;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> LoadTemplate(const std::string& name) const;

private:
    void UpdateRayWeapon();
    void UpdateBulletWeapon();
    void CreateFireEffects();
    void DestroyFireEffects(bool bWait);
    WeaponViewEffect* FireEffect() const;
    void Bind(BaseWeaponPtr baseWeapon);
    float ShootDelay() const;
    bool IsReloadPerBullet() const;
    void PlayMissingHit(const Vector3& pos);
    void SendWeaponState(EWeaponState state);
    std::optional<Oradun::Physics::RaycastHit> Ray(const Vector3& from, const Vector3& dir, float dist) const;

    LiveEffect m_fireEffects;
    LiveEffect m_shootDelayEffect;
    void MakeTargeting();
    TargeringModule* m_targeting = nullptr;
    Oradun::Engine::ObjectHandle m_targetingObject;
    Oradun::Engine::Subscription m_stateSub;
};

// What the launchers share: several launch points, each launch flashing the
// spawn effect at the point it leaves.
class SpawnPointLauncher : public WeaponController {
public:
    // Template fields: the flash template, the launch points (comma list of
    // child names).
    std::string m_spawnEffectName, m_spawnPointNames;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_spawnEffectPref;
    std::vector<Oradun::Engine::Transform*> m_spawnPoints;
    int m_currLaunchIndex = 0;

    // Casts, then flashes at BulletSpawnPoint().
    void OnCastBullet() override;

protected:
    void Awake() override;
};

// A launcher whose projectiles leave its points in turn, as a salvo that
// goes on after the first launch; a reload resets it.
class MLRS : public SpawnPointLauncher {
public:
    static void Register(Oradun::Engine::ComponentRegistry& types);
    bool m_needLaunch = false;

    Oradun::Engine::Transform* BulletSpawnPoint() override;
    void OnCastBullet() override;
    void OnUpdate() override;
    void BaseWeapon_OnChangeState(EWeaponState oldState) override;
};

// A launcher that takes its points round and round.
class Patriot : public SpawnPointLauncher {
public:
    static void Register(Oradun::Engine::ComponentRegistry& types);

    Oradun::Engine::Transform* BulletSpawnPoint() override;
    void OnCastBullet() override;
};

// "WeaponController", "MLRS", "Patriot", "HitBox", "HitAbsorb", the
// targeting modules and "ScatterController".
void RegisterWeaponControllers(Oradun::Engine::ComponentRegistry& types);

}  // namespace LevelObjects
