/*
 * Shows a weapon's firing in two parallel ways: the AnimateFire routine moves, turns or hides a
 * child element, and the animator gets State, Cooldown and CastBullet. Awake finds the child
 * objects and then calls Create, while Init and InitFromController supply the weapon and
 * controller. Routines started through StartRoutine share one owner token, so they stop together,
 * and m_hiddenElement remembers what must be shown again after such a stop.
 */
#include "battle/weapons/WeaponView.h"

#include "client/game/BaseWeapon.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;

namespace LevelObjects {

namespace {

// Appends to out, parent before children, so the caller clears the list first.
void CollectParticles(Transform& root, std::vector<ParticleSystemComponent*>& out) {
    for (ParticleSystemComponent* ps : root.Object().GetComponents<ParticleSystemComponent>())
        out.push_back(ps);
    for (Transform* child : root.Children()) CollectParticles(*child, out);
}

}  // namespace

const int32_t WeaponView::s_portState = Animator::StringToHash("State");
const int32_t WeaponView::s_portCooldown = Animator::StringToHash("Cooldown");
const int32_t WeaponView::s_portCastBullet = Animator::StringToHash("CastBullet");

WeaponView::~WeaponView() = default;

std::vector<FieldInfo> WeaponView::ViewFields() {
    return {Field("m_bulletSpawnPoint", &WeaponView::m_bulletSpawnPointName),
            Field("m_animationElement", &WeaponView::m_animationElementName),
            Field("m_casingSpawnPoint", &WeaponView::m_casingSpawnPointName),
            {"m_animType", EFieldType::Int,
             [](Component& c, const FieldValue& v) {
                 static_cast<WeaponView&>(c).m_animType = EWeaponAnimationType(std::get<int32_t>(v));
             }},
            Field("m_animationPower", &WeaponView::m_animationPower),
            Field("m_animationTime", &WeaponView::m_animationTime),
            Field("m_isAimUser", &WeaponView::m_isAimUser)};
}

void WeaponView::Register(ComponentRegistry& types) {
    types.Register<WeaponView>("WeaponView", ViewFields());
}

// The token comes first because Create reaches OnStart, where a subclass may start routines.
// Pointers that are already set win over the names.
void WeaponView::Awake() {
    m_routines = OwnerToken(GetScene().Context());
    Transform& t = GetTransform();
    if (!m_bulletSpawnPoint) m_bulletSpawnPoint = FindBelow(t, m_bulletSpawnPointName);
    // Without a named muzzle the view's own transform is the muzzle.
    if (!m_bulletSpawnPoint) m_bulletSpawnPoint = &t;
    if (!m_animationElement) m_animationElement = FindBelow(t, m_animationElementName);
    if (!m_casingSpawnPoint) m_casingSpawnPoint = FindBelow(t, m_casingSpawnPointName);
    if (!m_animator) m_animator = Object().GetComponentInChildren<AnimatorComponent>(true);
    Create();
}

// Particle objects start silent and inactive until SetModuleActive(true). An override that skips
// this method also skips OnStart.
void WeaponView::Create() {
    if (m_animType == EWeaponAnimationType::PARTICLES && m_animationElement) {
        m_arParticles.clear();
        CollectParticles(*m_animationElement, m_arParticles);
        for (ParticleSystemComponent* ps : m_arParticles) {
            ps->System().emission.enabled = false;
            ps->Object().SetActive(false);
        }
    }
    OnStart();
}

void WeaponView::Start() {}

void WeaponView::OnDestroy() {
    m_routines.StopAll();
    OnDestroyImpl();
}

Animator* WeaponView::Anim() const {
    return m_animator ? m_animator->GetAnimator() : nullptr;
}

// The loader's call passes a null weapon and controller, so it must come before InitFromController
// or it would wipe the binding. A right-hand view is mirrored in x; mirroring a muzzle directly
// below it again gives -1 * -1 = 1, so the muzzle itself is not mirrored.
void WeaponView::Init(bool isRigth, BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    m_weapon = std::move(weapon);
    m_weaponController = wctrl;
    if (!isRigth) return;
    GetTransform().SetLocalScale({-1.0f, 1.0f, 1.0f});
    if (m_bulletSpawnPoint) m_bulletSpawnPoint->SetLocalScale({-1.0f, 1.0f, 1.0f});
}

void WeaponView::InitFromController(BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    m_weapon = std::move(weapon);
    m_weaponController = wctrl;
}

void WeaponView::OnUpdate() {
    if (Animator* a = Anim())
        if (m_weapon) a->SetFloat(s_portCooldown, m_weapon->CooldownProgress());
}

void WeaponView::OnIdle() {
    if (Animator* a = Anim()) a->SetInteger(s_portState, kStateIdle);
}

void WeaponView::OnCastBullet() {
    PlayFireAnimation();
    if (Animator* a = Anim()) a->SetTrigger(s_portCastBullet);
}

void WeaponView::OnReload(bool value) {
    (void)value;
    if (Animator* a = Anim()) a->SetInteger(s_portState, kStateReload);
}

// Starts the looping form, which EndFire cuts off. State becomes fire even for type NONE, so a
// weapon animated only by its state machine reacts too.
void WeaponView::BeginFire() {
    if (m_animType != EWeaponAnimationType::NONE) StartRoutine(AnimateFire(true), "WeaponView.AnimateFire");
    if (Animator* a = Anim()) a->SetInteger(s_portState, kStateFire);
}

void WeaponView::PlayFireAnimation() {
    if (m_animType != EWeaponAnimationType::NONE) StartRoutine(AnimateFire(false), "WeaponView.AnimateFire");
    if (Animator* a = Anim()) a->SetInteger(s_portState, kStateFire);
}

// Stops all of the view's routines, not just AnimateFire, and leaves State at fire until OnIdle or
// OnReload changes it.
void WeaponView::EndFire() {
    if (m_animType != EWeaponAnimationType::NONE) StopAllRoutines();
}

RoutineHandle WeaponView::StartRoutine(Routine routine, std::string_view name) {
    return GetScene().Context().Routines().Start(m_routines, std::move(routine), name);
}

// A HIDE routine stopped during its wait never reaches its own SetActive(true), so the element is
// restored here.
void WeaponView::StopAllRoutines() {
    m_routines.StopAll();
    RestoreHidden();
}

void WeaponView::RestoreHidden() {
    if (m_hiddenElement.Empty()) return;
    // The lookup by handle copes with an element that has been destroyed meanwhile.
    if (SceneObject* element = GetScene().Find(m_hiddenElement)) element->SetActive(true);
    m_hiddenElement = {};
}

void WeaponView::SetModuleActive(bool active) {
    for (ParticleSystemComponent* ps : m_arParticles) {
        if (active) ps->Object().SetActive(true);
        ps->System().emission.enabled = active;
    }
}

// The routine uses this and a raw element pointer across frames, so OnDestroy has to stop it.
Routine WeaponView::AnimateFire(bool loop) {
    co_await NextFrame{};
    const GameClock& clock = GetScene().Context().Clock();
    Transform* element = m_animationElement;
    switch (m_animType) {
        // Spins the element's first child until stopped, whatever loop says. Here m_animationTime
        // acts as degrees per second: 360 gives one turn a second.
        case EWeaponAnimationType::SAW:
            for (;;) {
                if (element && element->ChildCount() > 0)
                    element->GetChild(0)->SetLocalRotation(
                        Quaternion::Euler(0.0f, 0.0f, -clock.Time() * m_animationTime));
                co_await NextFrame{};
            }
        case EWeaponAnimationType::ROTATE:
            if (!loop) co_return;
            for (;;) {
                if (element)
                    element->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, clock.Time() * m_animationTime));
                co_await NextFrame{};
            }
        // The PingPong value is the Lerp weight, so m_animationTime also scales the travel: 0.5
        // with a power of -0.2 reaches z = -0.1.
        case EWeaponAnimationType::MOVE_BACK: {
            const float start = clock.Time();
            for (;;) {
                const float now = clock.Time();
                if (element)
                    element->SetLocalPosition(Vector3::Lerp(Vector3{}, Vector3{0.0f, 0.0f, m_animationPower},
                                                            Mathf::PingPong(now, m_animationTime)));
                // A single shot lasts one full swing out and back: with m_animationTime 0.2 it
                // ends after 0.4 s.
                if (!loop && now - start > 2.0f * m_animationTime) co_return;
                co_await NextFrame{};
            }
        }
        case EWeaponAnimationType::HIDE:
            if (!element) co_return;
            element->Object().SetActive(false);
            // Recorded before the wait, so that StopAllRoutines can show the element again if it
            // interrupts.
            m_hiddenElement = element->Object().Handle();
            co_await WaitForSeconds{m_animationTime};
            element->Object().SetActive(true);
            m_hiddenElement = {};
            co_return;
        case EWeaponAnimationType::NONE:
        case EWeaponAnimationType::PARTICLES:
            co_return;
    }
}

}  // namespace LevelObjects
