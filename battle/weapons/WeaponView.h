#pragma once
// The model of a weapon on a robot's mount. The loader instantiates it under
// the mount and calls Init; the weapon controller binds its weapon model with
// InitFromController; the mount forwards the controller's fire events. A view
// animates firing procedurally (its routines run on the engine clock) or
// through its animation state machine; subclasses add per-weapon behaviour.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/assets/ViewInterfaces.h"
#include "engine/core/OwnerToken.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ObjectHandle.h"

namespace MMO::Client::Vantor::Weapon {
class BaseWeapon;
}

namespace Oradun::Engine {
class AnimatorComponent;
class Animator;
class ParticleSystemComponent;
class Transform;
namespace Render {
class Camera;
class Renderer;
}  // namespace Render
}  // namespace Oradun::Engine

namespace LevelObjects {

class WeaponController;

enum class EWeaponAnimationType : int32_t {
    NONE = 0,
    MOVE_BACK = 1,
    ROTATE = 2,
    PARTICLES = 3,
    SAW = 4,
    HIDE = 5
};

class WeaponView : public Oradun::Engine::Component, public ResourceManagment::IWeaponView {
public:
    using BaseWeaponPtr = std::shared_ptr<MMO::Client::Vantor::Weapon::BaseWeapon>;

    // Values of the animator's "State".
    static constexpr int kStateIdle = 0;
    static constexpr int kStateFire = 1;
    static constexpr int kStateReload = 2;

    WeaponView() : Component(0, Oradun::Engine::kPassNone) {}
    ~WeaponView() override;

    // "WeaponView": the animation fields and the names of the muzzle, the
    // animated element and the casing point (children of the view).
    static void Register(Oradun::Engine::ComponentRegistry& types);
    // The template fields of every view class.
    static std::vector<Oradun::Engine::FieldInfo> ViewFields();

    // Template fields: child object names (found at Awake).
    std::string m_bulletSpawnPointName, m_animationElementName, m_casingSpawnPointName;

    Oradun::Engine::Transform* m_bulletSpawnPoint = nullptr;
    EWeaponAnimationType m_animType = EWeaponAnimationType::NONE;
    float m_animationPower = 0.0f;
    float m_animationTime = 0.0f;
    Oradun::Engine::Transform* m_animationElement = nullptr;
    std::vector<Oradun::Engine::Render::Renderer*> m_view;
    Oradun::Engine::Transform* m_casingSpawnPoint = nullptr;
    // The first animator at or below the view; null when none.
    Oradun::Engine::AnimatorComponent* m_animator = nullptr;
    bool m_isAimUser = true;
    static const int32_t s_portState;
    static const int32_t s_portCooldown;
    static const int32_t s_portCastBullet;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_arParticles;
    BaseWeaponPtr m_weapon;
    bool HideAim = false;
    Oradun::Engine::Color ShootlightColor;

    // The owning controller; null until InitFromController.
    LevelObjects::WeaponController* WeaponController() const { return m_weaponController; }

    // Virtual operations, in slot order.
    virtual Oradun::Engine::Transform* BulletSpawnPoint() const { return m_bulletSpawnPoint; }
    virtual bool SelfEffectControll() const { return false; }
    virtual void OnStart() {}
    virtual void OnDestroyImpl() {}
    virtual void OnMove(const Oradun::Engine::Vector3& vMove, float move) { (void)vMove, (void)move; }
    virtual void BreakReload() {}
    virtual void Init(bool isRigth, BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl);
    virtual void InitFromController(BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl);
    virtual void SetHandsSkinId(int skinId) { (void)skinId; }
    virtual void SetWeaponSkinId(int customItemId) { (void)customItemId; }
    virtual void OnShootDelay(float delay) { (void)delay; }
    virtual void OnShoot(const Oradun::Engine::Vector3& hitPos) { (void)hitPos; }
    virtual void OnUpdate();
    virtual void OnJump() {}
    virtual void OnRun(float speed) { (void)speed; }
    virtual void SetAimHide(bool hide) { (void)hide; }
    virtual void OnAim(bool enable, Oradun::Engine::Render::Camera* mainCam, float defFov) {
        (void)enable, (void)mainCam, (void)defFov;
    }
    virtual void OnIdle();
    virtual void OnCastBullet();
    virtual void OnReload(bool value);

    // IWeaponView: the loader's call, with no weapon and no controller yet.
    void Init(bool isRight) override { Init(isRight, nullptr, nullptr); }

    void BeginFire();
    void EndFire();
    void PlayFireAnimation();
    Oradun::Engine::Routine AnimateFire(bool loop);
    // With true: every particle system of m_arParticles active and emitting;
    // with false: emission off.
    void SetModuleActive(bool active);

    // The view's own routines (fire animation, casings): stopped together.
    Oradun::Engine::RoutineHandle StartRoutine(Oradun::Engine::Routine routine, std::string_view name);
    void StopAllRoutines();
    // The animator's state machine; null without one.
    Oradun::Engine::Animator* Anim() const;

protected:
    // For views with per-frame work of their own.
    explicit WeaponView(uint8_t passes) : Component(0, passes) {}
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Creation steps of the base view; the first-person view replaces them.
    virtual void Create();

private:
    // Shows the hidden element again when a HIDE animation is cut short.
    void RestoreHidden();

    LevelObjects::WeaponController* m_weaponController = nullptr;
    Oradun::Engine::OwnerToken m_routines;
    // The element a running HIDE animation deactivated; empty when none.
    Oradun::Engine::ObjectHandle m_hiddenElement;
};

}  // namespace LevelObjects
