/*
 * Shows interactors on a robot and applies their local effects. Awake loads the templates named in
 * the fields, Init stores the owner and changes the robot, and Start plays the start effect. A
 * matching removal event destroys the object, and OnDestroy then undoes what Init did. The robot
 * is reached through GetItemView, which can return null at any stage, so each use checks it. Awake
 * has to run before Init where Init uses a loaded template, as the foot effects do.
 */
#include "battle/views/InteractorViews.h"

#include <cmath>
#include <sstream>

#include "app/assets/Factory.h"
#include "app/entry/AppEntry.h"
#include "app/game/Game.h"
#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "client/game/Item.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

using namespace Oradun::Engine;

namespace LevelObjects {

namespace {

std::shared_ptr<const ObjectTemplate> Load(Component& c, const std::string& name) {
    return name.empty() ? nullptr : c.GetScene().Context().Module<AssetStore>().LoadTemplate(name);
}

// "t:v,t:v": keys with flat tangents; a malformed key is skipped.
AnimationCurve ParseCurve(const std::string& text) {
    std::vector<Keyframe> keys;
    std::stringstream in(text);
    std::string key;
    while (std::getline(in, key, ',')) {
        const auto colon = key.find(':');
        if (colon == std::string::npos) continue;
        // stof throws on text that is no number or is out of range, and catching it per key keeps
        // the others: "0:0,x:1,1:2" gives two keys. It also accepts "nan" and "inf", hence the
        // finite check.
        try {
            Keyframe k;
            k.time = std::stof(key.substr(0, colon));
            k.value = std::stof(key.substr(colon + 1));
            if (std::isfinite(k.time) && std::isfinite(k.value)) keys.push_back(k);
        } catch (const std::exception&) {
        }
    }
    return AnimationCurve(std::move(keys));
}

}  // namespace

void InteractorView::Register(ComponentRegistry& types) {
    types.Register<InteractorView>("InteractorView", {Field("m_effect", &InteractorView::m_effectName)});
    // The template's m_flyCurve field fills the text m_flyCurveKeys; Awake turns that into the
    // curve.
    types.Register<InteractorJump>("InteractorJump", {Field("m_effect", &InteractorJump::m_effectName),
                                                      Field("m_flyTime", &InteractorJump::m_flyTime),
                                                      Field("m_flyPower", &InteractorJump::m_flyPower),
                                                      Field("m_flyCurve", &InteractorJump::m_flyCurveKeys)});
    types.Register<InteractorModuleMoveSpeed>(
        "InteractorModuleMoveSpeed",
        {Field("m_effect", &InteractorModuleMoveSpeed::m_effectName),
         Field("m_footEffectPref", &InteractorModuleMoveSpeed::m_footEffectName)});
    types.Register<ShieldInteractorView>("ShieldInteractorView",
                                         {Field("m_effect", &ShieldInteractorView::m_effectName)});
    types.Register<InteractorModuleRepair>("InteractorModuleRepair",
                                           {Field("m_effect", &InteractorModuleRepair::m_effectName)});
}

void InteractorView::Awake() {
    m_effect = Load(*this, m_effectName);
}

void InteractorView::Start() {
    if (m_effect)
        GetScene().Context().Module<Battle::Factory>().SpawnEffect(
            m_effect, GetTransform().Position(), GetTransform().Rotation(), kEffectReleaseTime);
    // Runs with or without an effect, so a subclass can rely on the hook.
    OnStart();
}

ItemView* InteractorView::GetItemView() {
    // The order matters: the cached pointer is followed only once the handle shows that its object
    // still exists.
    if (m_itemViewCash && GetScene().Find(m_itemViewObject) && !m_itemViewCash->Destroyed())
        return m_itemViewCash;
    m_itemViewCash = nullptr;
    if (!Owner) return nullptr;
    // Never makes a game singleton (the context may be closing).
    const auto* game = GetScene().Context().FindModule<Core::Game>();
    // The game, the link or the linked object may each be missing. The cache then stays null and
    // the next call searches again.
    const Core::ItemUserData* link = game ? game->UserDataOf(*Owner) : nullptr;
    SceneObject* obj = link ? GetScene().Find(link->m_vantorObject) : nullptr;
    m_itemViewCash = obj ? obj->GetComponent<ItemView>() : nullptr;
    if (m_itemViewCash) m_itemViewObject = obj->Handle();
    return m_itemViewCash;
}

void InteractorView::SubscribeRemoval(Item& item) {
    m_removeSub = item.RemoveInteractor.AddListener(
        [this](Item& it, int32_t instanceId) { OnRemoveInteractor(it, instanceId); });
}

void InteractorView::OnRemoveInteractor(Item&, int32_t iInstanceId) {
    // The item reports the end of other instances here too, so InstanceId must be set for this
    // view to recognise its own.
    if (iInstanceId != InstanceId) return;
    // Dropped first, so that a further event cannot ask for the destruction twice.
    m_removeSub.Reset();
    AppEntry::DestroySceneObject(Object(), 0.0f);
}

// Jump.

void InteractorJump::Awake() {
    InteractorView::Awake();
    // Without keys the curve keeps what it already holds.
    if (!m_flyCurveKeys.empty()) m_flyCurve = ParseCurve(m_flyCurveKeys);
}

void InteractorJump::Init(std::shared_ptr<Item> owner) {
    // Comes first because GetItemView finds the robot through Owner.
    InteractorView::Init(std::move(owner));
    if (ItemView* view = GetItemView()) {
        view->AnimController().SetFly(true);
        if (IMovementController* move = view->MovementCtrl()) move->SetFlyMode(true);
    }
    GetScene().Context().Routines().Start(Object().Owner(), Fly(), "InteractorJump.Fly");
}

Routine InteractorJump::Fly() {
    GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    for (;;) {
        // Looked up every frame, as the robot's view may appear or vanish during the flight.
        ItemView* view = GetItemView();
        if (IMovementController* move = view ? view->MovementCtrl() : nullptr) {
            // Two seconds into a fly time of 5 this is 0.4. If the curve gives 1 there, a power of
            // 14 and a frame of 0.02 s make 0.28. The value is not clamped, so past the fly time
            // the curve is read beyond 1. A fly time of zero or less reads it at 0 instead of
            // dividing.
            const float at = m_flyTime > 0.0f ? (clock.Time() - start) / m_flyTime : 0.0f;
            move->SetFlyPower(m_flyCurve.Evaluate(at) * m_flyPower * clock.DeltaTime());
        }
        // The loop has no exit of its own; this wait is what gives control back each frame.
        co_await NextFrame{};
    }
}

void InteractorJump::OnDestroy() {
    if (ItemView* view = GetItemView()) {
        if (IMovementController* move = view->MovementCtrl()) {
            // Replaces the power left by the last frame before fly mode goes off.
            move->SetFlyPower(-1.0f);
            move->SetFlyMode(false);
        }
        view->AnimController().SetFly(false);
    }
}

// Move speed.

void InteractorModuleMoveSpeed::Awake() {
    InteractorView::Awake();
    m_footEffectPref = Load(*this, m_footEffectName);
}

void InteractorModuleMoveSpeed::Init(std::shared_ptr<Item> owner) {
    InteractorView::Init(std::move(owner));
    ItemView* view = GetItemView();
    TankView* visual = view ? view->View() : nullptr;
    // Without a visual or a template no foot effects are made, and Init does not try again later.
    if (!visual || !m_footEffectPref) return;
    for (Transform* foot : visual->m_footBones) {
        if (!foot) continue;
        InstantiateParams params;
        params.parent = foot;
        if (SceneObject* made = Instantiate(GetScene(), *m_footEffectPref, params))
            m_effects.push_back(made->Handle());
    }
}

// The effects hang under the robot's feet, not under this object, so they would outlive it if not
// destroyed here. Handles are kept because the robot may have gone first and taken them along.
void InteractorModuleMoveSpeed::OnDestroy() {
    for (ObjectHandle h : m_effects)
        if (SceneObject* effect = GetScene().Find(h)) GetScene().Destroy(*effect);
    m_effects.clear();
}

// Shield.

namespace {

// The shield-capable weapon views beside a controller: both sit on its mount.
void CollectShieldViews(SceneObject& obj, std::vector<SceneObject*>& out) {
    if (obj.GetComponent<IInteractorWeaponView>()) out.push_back(&obj);
    for (Transform* child : obj.GetTransform().Children()) CollectShieldViews(child->Object(), out);
}

}  // namespace

void ShieldInteractorView::Init(std::shared_ptr<Item> owner) {
    InteractorView::Init(std::move(owner));
    ItemView* view = GetItemView();
    if (!view) return;
    for (ResourceManagment::IWeaponController* controller : view->WeaponControllers()) {
        if (!controller) continue;
        // The search starts at the controller's parent, because the shield views are not
        // necessarily below the controller itself.
        Transform* mount = ResourceManagment::ViewObject(*controller).GetTransform().Parent();
        if (!mount) continue;
        std::vector<SceneObject*> shields;
        CollectShieldViews(mount->Object(), shields);
        for (SceneObject* shield : shields) {
            shield->GetComponent<IInteractorWeaponView>()->OnStartInteractor();
            // One handle is stored per start. If two controllers share a mount, its shields are
            // started twice and stored twice, so OnDestroy ends them just as often.
            m_started.push_back(shield->Handle());
        }
    }
}

void ShieldInteractorView::OnDestroy() {
    for (ObjectHandle h : m_started)
        if (SceneObject* obj = GetScene().Find(h))
            if (auto* shield = obj->GetComponent<IInteractorWeaponView>()) shield->OnEndInteractor();
    m_started.clear();
}

}  // namespace LevelObjects
