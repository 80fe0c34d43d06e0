#pragma once
// The views of module weapons and special launchers: each is a WeaponView on
// a robot's mount that overrides a few hooks and follows its robot's events.
// Rotors are the "ConstRotation" components of the objects they name, held
// as plain components that are enabled and disabled.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/views/InteractorViews.h"
#include "battle/weapons/WeaponHooks.h"
#include "battle/weapons/WeaponView.h"
#include "engine/core/Event.h"

namespace MMO::Client::Vantor {
class Item;
}

namespace Oradun::Engine {
class AudioSource;
class ObjectTemplate;
}  // namespace Oradun::Engine

namespace LevelObjects {

class ItemView;

// The registered name of the rotors' component type.
inline constexpr const char* kRotorTypeName = "ConstRotation";

// Every component of the objects named in a comma list (below root) whose
// registered type is typeName.
std::vector<Oradun::Engine::Component*> FindComponentsOfType(Oradun::Engine::Transform& root,
                                                             const std::string& names,
                                                             std::string_view typeName);

class EnergyShieldView : public WeaponView, public IHitAbsorbListener, public IInteractorWeaponView {
public:
    static constexpr int kHitCacheSize = 8;
    static constexpr float kFlashTime = 0.5f;    // [Units: s]
    static constexpr float kGrownScale = 60.0f;  // the bubble over the robot
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields: the bubble's child name and the flash's template name.
    std::string m_shieldEffectName, m_hitEffectViewPrefName;
    Oradun::Engine::Transform* m_shieldEffect = nullptr;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_hitEffectViewPref;
    // The absorber on the bubble's collider; null when none.
    IHitAbsorber* m_hitAbsorb = nullptr;
    Oradun::Engine::Vector3 m_hitEffectUp{0.0f, 1.0f, 0.0f};
    std::array<Oradun::Engine::Transform*, kHitCacheSize> m_hitCash{};

    void OnStart() override;
    void OnCastBullet() override { WeaponView::OnCastBullet(); }
    void OnStartInteractor() override;
    void OnEndInteractor() override;
    void OnHitRay(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm) override;
    void OnHitExplosion(const Oradun::Engine::Vector3& pos, const Oradun::Engine::Vector3& norm) override;

protected:
    void OnDestroyImpl() override;

private:
    void Flash(const Oradun::Engine::Vector3& norm);
    Oradun::Engine::Routine Grow();
    Oradun::Engine::Routine Shrink();
    Oradun::Engine::Routine HideFlash(Oradun::Engine::Transform* flash);
};

// The pattern of the repair and speed modules: the effect of one interactor
// instance opens the module.
class InteractorModuleView : public WeaponView {
public:
    std::string m_paricleNames;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_paricles;
    Oradun::Engine::AudioSource* m_startSound = nullptr;
    int32_t m_lastInteractorInstId = -1;
    MMO::Client::Vantor::Item* m_owner = nullptr;

    void OnStart() override { ActivateEffects(false); }
    void OnDestroyImpl() override;
    void InitFromController(BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) override;
    virtual void ActivateEffects(bool active) = 0;

protected:
    InteractorModuleView(int32_t interactorId, bool followsMessages)
        : m_interactorId(interactorId), m_followsMessages(followsMessages) {}
    void Awake() override;

private:
    int32_t m_interactorId;
    bool m_followsMessages;
    Oradun::Engine::Subscription m_add, m_remove, m_message;
};

class HealModuleView : public InteractorModuleView {
public:
    static constexpr int32_t kInteractorId = 11;  // "module_repair"
    static const int32_t s_portIsOpen;
    HealModuleView() : InteractorModuleView(kInteractorId, true) {}
    static void Register(Oradun::Engine::ComponentRegistry& types);
    void ActivateEffects(bool active) override;
};

class MoveModuleView : public InteractorModuleView {
public:
    static constexpr int32_t kInteractorId = 3;  // "speed"
    MoveModuleView() : InteractorModuleView(kInteractorId, false) {}
    static void Register(Oradun::Engine::ComponentRegistry& types);
    std::string m_rotorNames;
    std::vector<Oradun::Engine::Component*> m_rotors;
    void ActivateEffects(bool active) override;

protected:
    void Awake() override;
};

class JumpModuleView : public WeaponView {
public:
    static void Register(Oradun::Engine::ComponentRegistry& types);
    std::string m_leftEngineNames, m_rightEngineNames, m_smokeNames, m_rotorNames;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_leftEngine, m_rightEngine, m_smokeParicles;
    std::vector<Oradun::Engine::Component*> m_rotors;
    Oradun::Engine::AudioSource* m_startSound = nullptr;
    bool m_oldFlyMode = false;

    void OnStart() override { ActivateEffects(false); }
    void OnUpdate() override;
    void ActivateEffects(bool active);

protected:
    void Awake() override;
};

class MLRSView : public WeaponView {
public:
    static const int32_t s_portIsOpen;
    static void Register(Oradun::Engine::ComponentRegistry& types);
    void OnStart() override {}
    void OnShootDelay(float delay) override;
    void OnCastBullet() override { WeaponView::OnCastBullet(); }
    void OnReload(bool value) override;
};

class PPCView : public WeaponView {
public:
    static constexpr const char* s_shaderPortId = "_EmissionColor";
    static void Register(Oradun::Engine::ComponentRegistry& types);
    Oradun::Engine::Color m_defColor{0.0f, 0.0f, 0.0f, 1.0f};
    Oradun::Engine::Color m_readyColor;
    std::string m_ilumMeshName;
    Oradun::Engine::Render::Renderer* m_ilumMesh = nullptr;
    void OnUpdate() override;
    void OnCastBullet() override { WeaponView::OnCastBullet(); }

protected:
    void Awake() override;
};

class PatriotView : public WeaponView {
public:
    static const int32_t s_portIsOpen;
    static void Register(Oradun::Engine::ComponentRegistry& types);
    float m_targetProgressToOpen = 0.5f;
    Oradun::Engine::AudioSource* m_stateChangeSound = nullptr;
    void OnUpdate() override;

private:
    // The controller's targeting module below the mount; null when none.
    ITargetingProgress* Targeting() const;
    void RestartSound();
};

class TrippleCannonView : public WeaponView {
public:
    static constexpr float kTurn = 120.0f;  // [Units: deg] one barrel on
    static void Register(Oradun::Engine::ComponentRegistry& types);
    std::string m_barrelsName;
    Oradun::Engine::Transform* m_barrels = nullptr;
    float m_rotateTime = 0.2f;  // [Units: s]
    void OnStart() override {}
    void OnCastBullet() override;

protected:
    void Awake() override;

private:
    Oradun::Engine::Routine TurnBarrels();
};

}  // namespace LevelObjects
