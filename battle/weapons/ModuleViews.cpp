/*
 * Turns robot and weapon events into visible and audible effects: the shield bubble, particles,
 * rotors, animator flags, material colour and barrel turns. Each view resolves the child names in
 * its template fields to pointers in Awake or OnStart, and its hooks and per-frame updates then
 * switch what was found. A child that isn't found leaves a null pointer or a shorter list, which
 * the hooks pass over, so a template need not have every part. Changes that last longer than a
 * frame run as routines timed by the scene's clock.
 */
#include "battle/weapons/ModuleViews.h"

#include <sstream>
#include <typeindex>

#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "battle/weapons/WeaponSlot.h"
#include "client/game/BaseWeapon.h"
#include "client/game/Item.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;

namespace LevelObjects {

namespace {

// Here the view's own object counts as a match.
Transform* FindAtOrBelow(Transform& root, std::string_view name) {
    // An empty name must not match the root, even if the root object itself has no name, so it
    // goes on to the search below.
    if (!name.empty() && root.Object().Name() == name) return &root;
    return FindBelow(root, name);
}

// Splits at commas without trimming, so "a, b" looks for "a" and for " b" with its leading space.
// Names that match nothing are dropped, the result keeps the list's order, and a name given twice
// yields its object twice.
std::vector<Transform*> NamedList(Transform& root, const std::string& list) {
    std::vector<Transform*> out;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ','))
        if (Transform* t = FindAtOrBelow(root, name)) out.push_back(t);
    return out;
}

// One named object may contribute several systems; the result is flat, so callers can't tell which
// object a system came from.
std::vector<ParticleSystemComponent*> Particles(Transform& root, const std::string& list) {
    std::vector<ParticleSystemComponent*> out;
    for (Transform* t : NamedList(root, list))
        for (ParticleSystemComponent* ps : t->Object().GetComponents<ParticleSystemComponent>())
            out.push_back(ps);
    return out;
}

void SetEmission(const std::vector<ParticleSystemComponent*>& systems, bool on) {
    for (ParticleSystemComponent* ps : systems) ps->System().emission.enabled = on;
}

void EnableAll(const std::vector<Component*>& components, bool on) {
    for (Component* c : components) c->SetEnabled(on);
}

// Clamping t first means progress outside 0 to 1 gives an end colour instead of overshooting. A
// channel going from 0 to 0.8 at t = 0.5 comes out as 0.4, and alpha is blended the same way.
Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Starts from the base view's own fields, so a derived view registered through it can still have
// them filled by a template. A registration that passed just its own fields would lose them.
std::vector<FieldInfo> With(std::vector<FieldInfo> more) {
    std::vector<FieldInfo> out = WeaponView::ViewFields();
    for (FieldInfo& f : more) out.push_back(std::move(f));
    return out;
}

}  // namespace

// Compares the exact dynamic type, so a component of a class derived from the registered one is
// not taken. A type name the registry doesn't know gives an empty list, and the callers then
// simply have nothing to switch.
std::vector<Component*> FindComponentsOfType(Transform& root, const std::string& names,
                                             std::string_view typeName) {
    std::vector<Component*> out;
    const ComponentType* type = root.Object().GetScene().Types().Find(typeName);
    if (!type) return out;
    for (Transform* t : NamedList(root, names))
        for (const auto& c : t->Object().Components())
            if (!c->Destroyed() && std::type_index(typeid(*c)) == type->type) out.push_back(c.get());
    return out;
}

// Energy shield.

void EnergyShieldView::Register(ComponentRegistry& types) {
    types.Register<EnergyShieldView>(
        "EnergyShieldView", With({Field("m_shieldEffect", &EnergyShieldView::m_shieldEffectName),
                                  Field("m_hitEffectViewPref", &EnergyShieldView::m_hitEffectViewPrefName),
                                  Field("m_hitEffectUp", &EnergyShieldView::m_hitEffectUp)}));
}

// Values already set are kept; the others are resolved from their names. The bubble has to come
// first, because the absorber is searched for inside it and the flashes are parented to it. The
// absorber gets its listener even when there is no flash template. The flashes are made in
// advance, so a hit later only has to wake one.
void EnergyShieldView::OnStart() {
    if (!m_shieldEffect) m_shieldEffect = FindAtOrBelow(GetTransform(), m_shieldEffectName);
    if (!m_hitEffectViewPref && !m_hitEffectViewPrefName.empty())
        m_hitEffectViewPref = GetScene().Context().Module<AssetStore>().LoadTemplate(m_hitEffectViewPrefName);
    if (!m_hitAbsorb && m_shieldEffect)
        m_hitAbsorb = m_shieldEffect->Object().GetComponentInChildren<IHitAbsorber>(true);
    if (m_hitAbsorb) m_hitAbsorb->Init(this);
    if (!m_shieldEffect || !m_hitEffectViewPref) return;
    for (Transform*& entry : m_hitCash) {
        InstantiateParams params;
        params.parent = m_shieldEffect;
        SceneObject* flash = Instantiate(GetScene(), *m_hitEffectViewPref, params);
        // A failed instance leaves its entry null, and Flash skips null entries.
        if (!flash) continue;
        Transform& t = flash->GetTransform();
        // Neutral local values put the flash at the bubble's origin and let it take on the
        // bubble's scale, so it grows and shrinks along with its parent.
        t.SetLocalPosition({});
        t.SetLocalScale(Vector3::One());
        t.SetLocalRotation(Quaternion::Identity());
        flash->SetActive(false);
        entry = &t;
    }
}

// Withdraws the listener given in OnStart, so the absorber isn't left reporting hits to a view
// that is gone.
void EnergyShieldView::OnDestroyImpl() {
    if (m_hitAbsorb) m_hitAbsorb->Init(nullptr);
}

void EnergyShieldView::OnStartInteractor() {
    if (m_shieldEffect) GetScene().Context().Routines().Start(Owner(), Grow(), "EnergyShieldView.Grow");
}

void EnergyShieldView::OnEndInteractor() {
    if (m_shieldEffect) GetScene().Context().Routines().Start(Owner(), Shrink(), "EnergyShieldView.Shrink");
}

// Takes half a second: t is twice the elapsed seconds, capped at 1, so after 0.25 s t is 0.5 and
// the scale is 1 + 59 * 0.5 = 30.5. The bone's position is read again each frame, so the bubble
// closes in on a robot that is moving. Without a robot or a bone the bubble grows where it is.
Routine EnergyShieldView::Grow() {
    const GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    TankView* robot = Object().GetComponentInParent<TankView>(true);
    Transform* bone = robot ? robot->m_effectBone : nullptr;
    const Vector3 p0 = m_shieldEffect->Position();
    for (;;) {
        const float t = std::min(2.0f * (clock.Time() - start), 1.0f);
        if (bone) m_shieldEffect->SetPosition(Vector3::Lerp(p0, bone->Position(), t));
        const float s = Mathf::Lerp(1.0f, kGrownScale, t);
        m_shieldEffect->SetLocalScale({s, s, s});
        // Tested after the writes, so the final position and scale are applied before the routine
        // ends.
        if (t > 0.999f) co_return;
        co_await NextFrame{};
    }
}

// Runs in local space, unlike Grow, because its goal is the parent's origin, which is local zero
// wherever the robot has moved. The scale runs from kGrownScale down to 1 over the same half
// second.
Routine EnergyShieldView::Shrink() {
    const GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    const Vector3 p0 = m_shieldEffect->LocalPosition();
    for (;;) {
        const float t = std::min(2.0f * (clock.Time() - start), 1.0f);
        m_shieldEffect->SetLocalPosition(Vector3::Lerp(p0, Vector3{}, t));
        const float s = Mathf::Lerp(kGrownScale, 1.0f, t);
        m_shieldEffect->SetLocalScale({s, s, s});
        if (t > 0.999f) co_return;
        co_await NextFrame{};
    }
}

void EnergyShieldView::OnHitRay(const Vector3& pos, const Vector3& norm) {
    (void)pos;
    Flash(norm);
}

void EnergyShieldView::OnHitExplosion(const Vector3& pos, const Vector3& norm) {
    (void)pos;
    Flash(norm);
}

// Uses the first idle entry of the pool; while all eight are showing, a further hit gets no flash.
// The object's active flag is the busy mark, set here and cleared by HideFlash after kFlashTime.
// With 0.5 s per flash, the pool can sustain about sixteen flashes a second.
void EnergyShieldView::Flash(const Vector3& norm) {
    for (Transform* flash : m_hitCash) {
        if (!flash || flash->Object().ActiveSelf()) continue;
        // The flash stays at the bubble's centre; only its facing follows the hit.
        flash->SetRotation(Quaternion::LookRotation(norm, Vector3::Up()) * Quaternion::Euler(m_hitEffectUp));
        flash->Object().SetActive(true);
        GetScene().Context().Routines().Start(Owner(), HideFlash(flash), "EnergyShieldView.HideFlash");
        return;
    }
}

Routine EnergyShieldView::HideFlash(Transform* flash) {
    co_await WaitForSeconds{kFlashTime};
    flash->Object().SetActive(false);
}

// Repair and speed modules.

void InteractorModuleView::Awake() {
    m_paricles = Particles(GetTransform(), m_paricleNames);
    WeaponView::Awake();
}

// May run again with another weapon: the old subscriptions go before m_owner changes, so the
// former robot's events no longer reach this view. A null weapon leaves the view unsubscribed with
// a null m_owner.
void InteractorModuleView::InitFromController(BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    WeaponView::InitFromController(weapon, wctrl);
    m_add.Reset();
    m_remove.Reset();
    m_message.Reset();
    m_owner = weapon ? &weapon->Owner() : nullptr;
    if (!m_owner) return;
    // Filters by the kind of interactor, then remembers the instance. If instances 40 and 41 of
    // this kind are added in turn, 41 takes over: removing 40 is ignored, and removing 41 switches
    // the effects off.
    m_add = m_owner->AddInteractor.AddListener(
        [this](MMO::Client::Vantor::Item&, int32_t interactorId, int32_t id) {
            if (interactorId != m_interactorId) return;
            m_lastInteractorInstId = id;
            ActivateEffects(true);
        });
    // Going back to -1, the value for no instance, keeps a repeated removal of the same id from
    // switching the effects again.
    m_remove = m_owner->RemoveInteractor.AddListener([this](MMO::Client::Vantor::Item&, int32_t id) {
        if (id != m_lastInteractorInstId) return;
        m_lastInteractorInstId = -1;
        ActivateEffects(false);
    });
    // Message 1 switches the effects on and any other value switches them off. The instance id is
    // kept either way, so a later message can switch them back on.
    if (m_followsMessages)
        m_message = m_owner->Message2Interactor.AddListener(
            [this](MMO::Client::Vantor::Item&, int32_t id, int32_t message) {
                if (id == m_lastInteractorInstId) ActivateEffects(message == 1);
            });
}

// The listeners capture a pointer to this view, so they are dropped here rather than left to call
// into a destroyed object.
void InteractorModuleView::OnDestroyImpl() {
    if (m_owner) {
        m_add.Reset();
        m_remove.Reset();
        m_message.Reset();
    }
    m_owner = nullptr;
}

// The string has to match the parameter's name in the animator; hashing it once lets later calls
// pass a plain integer.
const int32_t HealModuleView::s_portIsOpen = Animator::StringToHash("Open_b");

void HealModuleView::Register(ComponentRegistry& types) {
    types.Register<HealModuleView>("HealModuleView",
                                   With({Field("m_paricles", &HealModuleView::m_paricleNames)}));
}

void HealModuleView::ActivateEffects(bool active) {
    if (Animator* a = Anim()) a->SetBool(s_portIsOpen, active);
    if (m_startSound) m_startSound->Play();
    SetEmission(m_paricles, active);
}

void MoveModuleView::Register(ComponentRegistry& types) {
    types.Register<MoveModuleView>("MoveModuleView",
                                   With({Field("m_paricles", &MoveModuleView::m_paricleNames),
                                         Field("m_rotors", &MoveModuleView::m_rotorNames)}));
}

// Goes through InteractorModuleView::Awake, which fills the particle list; calling
// WeaponView::Awake directly would leave that list empty.
void MoveModuleView::Awake() {
    m_rotors = FindComponentsOfType(GetTransform(), m_rotorNames, kRotorTypeName);
    InteractorModuleView::Awake();
}

// The sound plays on activation only, so the call with false from OnStart sets the idle state
// silently.
void MoveModuleView::ActivateEffects(bool active) {
    if (active && m_startSound) m_startSound->Play();
    SetEmission(m_paricles, active);
    EnableAll(m_rotors, active);
}

// Jump module.

void JumpModuleView::Register(ComponentRegistry& types) {
    types.Register<JumpModuleView>("JumpModuleView",
                                   With({Field("m_leftEngine", &JumpModuleView::m_leftEngineNames),
                                         Field("m_rightEngine", &JumpModuleView::m_rightEngineNames),
                                         Field("m_smokeParicles", &JumpModuleView::m_smokeNames),
                                         Field("m_rotors", &JumpModuleView::m_rotorNames)}));
}

void JumpModuleView::Awake() {
    Transform& t = GetTransform();
    m_leftEngine = Particles(t, m_leftEngineNames);
    m_rightEngine = Particles(t, m_rightEngineNames);
    m_smokeParicles = Particles(t, m_smokeNames);
    m_rotors = FindComponentsOfType(t, m_rotorNames, kRotorTypeName);
    WeaponView::Awake();
}

void JumpModuleView::ActivateEffects(bool active) {
    if (active && m_startSound) m_startSound->Play();
    // Smoke is switched by activating its whole object, while the engine objects stay active and
    // only their emission changes.
    for (ParticleSystemComponent* ps : m_smokeParicles) ps->Object().SetActive(active);
    SetEmission(m_leftEngine, active);
    SetEmission(m_rightEngine, active);
    EnableAll(m_rotors, active);
}

// Polls the movement controller and acts only when the answer changes, so the sound plays once per
// take-off and not on each frame. A missing item view or controller counts as not flying, so the
// effects also go off if the controller disappears in mid-flight.
void JumpModuleView::OnUpdate() {
    WeaponView::OnUpdate();
    ItemView* owner = Object().GetComponentInParent<ItemView>(true);
    IMovementController* movement = owner ? owner->MovementCtrl() : nullptr;
    const bool fly = movement && movement->FlyMode();
    if (fly && !m_oldFlyMode) {
        m_oldFlyMode = true;
        ActivateEffects(true);
    } else if (m_oldFlyMode && !fly) {
        m_oldFlyMode = false;
        ActivateEffects(false);
    }
}

// Rocket launcher.

const int32_t MLRSView::s_portIsOpen = Animator::StringToHash("IsOpen");

void MLRSView::Register(ComponentRegistry& types) {
    types.Register<MLRSView>("MLRSView", ViewFields());
}

// The flag is set as soon as the delay is announced, whatever its length, and stays set through
// the shots until OnReload(true) clears it.
void MLRSView::OnShootDelay(float delay) {
    (void)delay;
    if (Animator* a = Anim()) a->SetBool(s_portIsOpen, true);
}

void MLRSView::OnReload(bool value) {
    if (!value) return;
    if (Animator* a = Anim()) a->SetBool(s_portIsOpen, false);
}

// Charged cannon.

void PPCView::Register(ComponentRegistry& types) {
    types.Register<PPCView>("PPCView", With({Field("m_ilumMesh", &PPCView::m_ilumMeshName)}));
}

void PPCView::Awake() {
    if (!m_ilumMesh)
        if (Transform* t = FindAtOrBelow(GetTransform(), m_ilumMeshName))
            m_ilumMesh = t->Object().GetComponent<Render::Renderer>();
    WeaponView::Awake();
}

// The colour follows the cooldown: with m_defColor black and a ready red of 0.8, a progress of
// 0.25 gives a red of 0.2. While the reload progress is above 1 the last colour set stays.
void PPCView::OnUpdate() {
    WeaponView::OnUpdate();
    if (!m_weapon || !m_ilumMesh || !m_ilumMesh->SharedMaterial() || m_weapon->ReloadProgress() > 1.0f)
        return;
    m_ilumMesh->GetMaterial().SetColor(s_shaderPortId,
                                       Lerp(m_defColor, m_readyColor, m_weapon->CooldownProgress()));
}

// Homing launcher.

const int32_t PatriotView::s_portIsOpen = Animator::StringToHash("IsOpen");

void PatriotView::Register(ComponentRegistry& types) {
    types.Register<PatriotView>(
        "PatriotView", With({Field("m_targetProgressToOpen", &PatriotView::m_targetProgressToOpen)}));
}

// Searches again on each call and caches nothing, so a module that is loaded or replaced later is
// found on the next frame.
ITargetingProgress* PatriotView::Targeting() const {
    // The controller and its module hang below the mount, beside the view.
    const WeaponSlot* mount = Object().GetComponentInParent<WeaponSlot>(true);
    return mount ? mount->Object().GetComponentInChildren<ITargetingProgress>(true) : nullptr;
}

// Stopping first makes a change that comes while the sound is still playing start it again from
// the beginning.
void PatriotView::RestartSound() {
    if (!m_stateChangeSound) return;
    m_stateChangeSound->Stop();
    m_stateChangeSound->Play();
}

// The animator's own flag serves as the state, so the flag and the sound change only on a
// transition. Opening needs a module that is neither reloading nor finding, with progress above
// the threshold: at 0.5, a progress of 0.4 stays closed and 0.6 opens. A reload or a new search
// closes it whatever the progress.
void PatriotView::OnUpdate() {
    WeaponView::OnUpdate();
    ITargetingProgress* module = Targeting();
    Animator* a = Anim();
    if (!module || !a) return;
    const bool open = a->GetBool(s_portIsOpen);
    const bool reloading = m_weapon && m_weapon->State() == MMO::Common::Events::EWeaponState::RELOAD;
    if (!reloading && !module->IsFinding()) {
        const bool want = module->GetProgress() > m_targetProgressToOpen;
        if (want == open) return;
        a->SetBool(s_portIsOpen, want);
        RestartSound();
    } else if (open) {
        a->SetBool(s_portIsOpen, false);
        RestartSound();
    }
}

// Triple cannon.

void TrippleCannonView::Register(ComponentRegistry& types) {
    types.Register<TrippleCannonView>("TrippleCannonView",
                                      With({Field("m_barrels", &TrippleCannonView::m_barrelsName),
                                            Field("m_rotateTime", &TrippleCannonView::m_rotateTime)}));
}

void TrippleCannonView::Awake() {
    if (!m_barrels) m_barrels = FindAtOrBelow(GetTransform(), m_barrelsName);
    WeaponView::Awake();
}

void TrippleCannonView::OnCastBullet() {
    if (m_barrels) StartRoutine(TurnBarrels(), "TrippleCannonView.TurnBarrels");
    WeaponView::OnCastBullet();
}

// Adds kTurn to the angle read at the start: from 30 degrees with m_rotateTime at 0.2 s, the
// barrels stand at 90 after 0.1 s and end at 150. The last step writes the exact end angle, so
// three turns that each finish before the next shot add up to a full circle without drift.
Routine TrippleCannonView::TurnBarrels() {
    const GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    const float a0 = m_barrels->LocalEulerAngles().z;
    for (;;) {
        co_await NextFrame{};
        const float t = clock.Time() - start;
        // Read again each frame so that only z is driven here and changes made elsewhere to x and
        // y survive.
        Vector3 e = m_barrels->LocalEulerAngles();
        const bool done = t > m_rotateTime;
        // The inner test avoids dividing by a zero m_rotateTime; the turn then jumps straight to
        // its end angle.
        e.z = done ? a0 + kTurn : Mathf::Lerp(a0, a0 + kTurn, m_rotateTime > 0.0f ? t / m_rotateTime : 1.0f);
        m_barrels->SetLocalEulerAngles(e);
        if (done) co_return;
    }
}

}  // namespace LevelObjects
