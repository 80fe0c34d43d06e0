#pragma once
// The views of interactors, the timed effects the server puts on an avatar:
// made under the robot's effect bone when the item announces one, they show
// and apply it locally (fly mode and power, foot effects, the shield) and
// destroy themselves when the server ends their instance.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectHandle.h"

namespace MMO::Client::Vantor {
class Item;
}

namespace Oradun::Engine {
class ComponentRegistry;
class ObjectTemplate;
}  // namespace Oradun::Engine

namespace ResourceManagment {
class IWeaponView;
}

namespace LevelObjects {

class ItemView;

// A weapon view that an energy-shield interactor starts and stops.
class IInteractorWeaponView {
public:
    virtual ~IInteractorWeaponView() = default;
    virtual void OnStartInteractor() = 0;
    virtual void OnEndInteractor() = 0;
};

class InteractorView : public Oradun::Engine::Component {
public:
    using Item = MMO::Client::Vantor::Item;
    // [Units: s] the start effect goes back to its pool after at least this.
    static constexpr float kEffectReleaseTime = 3.0f;

    InteractorView() : Component(0, Oradun::Engine::kPassNone) {}

    // The interactor views' templates: "InteractorView", "InteractorJump",
    // "InteractorModuleMoveSpeed", "ShieldInteractorView",
    // "InteractorModuleRepair" (each with m_effect, a template name).
    static void Register(Oradun::Engine::ComponentRegistry& types);

    ItemView* m_itemViewCash = nullptr;
    std::string m_effectName;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_effect;
    int32_t InteractorId = -1;
    int32_t InstanceId = -1;
    std::shared_ptr<Item> Owner;

    virtual void Init(std::shared_ptr<Item> owner) { Owner = std::move(owner); }
    virtual void OnStart() {}

    // The owner's item view (the object its item links), cached once found.
    ItemView* GetItemView();
    // The item's removal of this instance destroys the view's object.
    void SubscribeRemoval(Item& item);
    void OnRemoveInteractor(Item& item, int32_t iInstanceId);

protected:
    void Awake() override;
    void Start() override;

private:
    // The cached view's object: a view whose object is gone is found again.
    Oradun::Engine::ObjectHandle m_itemViewObject;
    Oradun::Engine::Subscription m_removeSub;
};

class InteractorJump : public InteractorView {
public:
    // [Units: s]
    float m_flyTime = 5.0f;
    float m_flyPower = 14.0f;
    // Over the normalised fly time; a template gives it as "time:value" keys
    // separated by commas.
    Oradun::Engine::AnimationCurve m_flyCurve;
    std::string m_flyCurveKeys;

    void Init(std::shared_ptr<Item> owner) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Oradun::Engine::Routine Fly();
};

class InteractorModuleMoveSpeed : public InteractorView {
public:
    std::string m_footEffectName;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_footEffectPref;
    std::vector<Oradun::Engine::ObjectHandle> m_effects;

    void Init(std::shared_ptr<Item> owner) override;

protected:
    void Awake() override;
    void OnDestroy() override;
};

class ShieldInteractorView : public InteractorView {
public:
    void Init(std::shared_ptr<Item> owner) override;

protected:
    void OnDestroy() override;

private:
    std::vector<Oradun::Engine::ObjectHandle> m_started;
};

class InteractorModuleRepair : public InteractorView {
public:
    ResourceManagment::IWeaponView* m_module = nullptr;
    ItemView* m_owner = nullptr;
};

class InteractorMassHeal {};

}  // namespace LevelObjects
