/*
 * Drives one mounted weapon on a robot, from a begin-fire request to its shots, its effects and
 * the weapon state sent to the server. Init binds the client-side weapon, and its state changes
 * then come back through a listener, while OnUpdate does the firing frame by frame: charge delay,
 * effects, then a ray or a bullet attack. The client that owns the weapon traces and reports its
 * hits; on other clients the controller replays the fire from the received state. m_inFire,
 * BeginFireTime and m_shootCount tie these steps together. The launchers at the end change the
 * muzzle used and what follows each launch.
 */
#include "battle/weapons/WeaponController.h"

#include <cmath>
#include <sstream>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "app/sound/SoundHelpers.h"
#include "base/QuotePrefix.h"
#include "battle/camera/Camera3d.h"
#include "battle/movement/VehicleMovement.h"
#include "battle/views/ItemView.h"
#include "battle/weapons/Targeting.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "battle/weapons/WeaponViewEffect.h"
#include "client/ClientContext.h"
#include "client/game/BaseWeapon.h"
#include "client/game/GameOperations.h"
#include "client/game/MyItem.h"
#include "client/reception/Operations.h"
#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineContext.h"
#include "engine/core/WireMath.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/IntField.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace LevelObjects {

using Oradun::Engine::Quaternion;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;
using EWeaponState = MMO::Common::Events::EWeaponState;

using Oradun::Engine::IntField;

namespace {

constexpr float kDeg2Rad = 0.0174533f;

// Reads a nullable database column. The fallback serves both a missing column object and a null
// value, and its type sets the result type, so Col(x, 0.0f) yields a float and Col(x, 0) an int.
template <class V, class T>
T Col(const V& v, T fallback) {
    return v && !v->IsNull() ? T(v->Value()) : fallback;
}

// The field list shared by the base controller and the launchers. The text keys are what a
// template writes; those for effects and targeting fill the ...Name members, which Awake later
// turns into loaded templates.
template <class C>
std::vector<Oradun::Engine::FieldInfo> ControllerFields() {
    using Oradun::Engine::Field;
    return {Field("m_fireEffect", &C::m_fireEffectName),
            Field("m_endFireEffect", &C::m_endFireEffectName),
            Field("m_shootDelayEffectPref", &C::m_shootDelayEffectName),
            Field("m_targetingPref", &C::m_targetingName),
            IntField("m_shootType", &C::m_shootType),
            Field("m_activeOnlyInSuccessHit", &C::m_activeOnlyInSuccessHit),
            Field("m_animationItemId", &C::m_animationItemId),
            Field("m_lockAttackToFirstBullet", &C::m_lockAttackToFirstBullet),
            Field("m_oneShoot", &C::m_oneShoot),
            Field("m_waitAnimationTime", &C::m_waitAnimationTime),
            Field("m_forwardFromCamera", &C::m_forwardFromCamera),
            Field("m_canFireOnFly", &C::m_canFireOnFly),
            Field("m_attackPointIndex", &C::m_attackPointIndex),
            IntField("m_weaponFilterType", &C::m_weaponFilterType),
            IntField("m_rayLayerMask", &C::m_rayLayerMask)};
}

// Splits on commas and keeps the listed order, which becomes the launch order. Empty pieces and
// names not found under root are dropped, so later points move up: "a,,b" gives a at 0 and b at 1.
// Spaces are not trimmed.
std::vector<Transform*> FindPoints(Transform& root, const std::string& names) {
    std::vector<Transform*> out;
    std::stringstream in(names);
    std::string name;
    while (std::getline(in, name, ','))
        if (!name.empty())
            if (Transform* t = root.Find(name)) out.push_back(t);
    return out;
}

// The physics body's item view behind a collider; null when none.
ItemView* ViewBehind(Oradun::Physics::PhysicsScene& physics, Oradun::Physics::ColliderId id) {
    Oradun::Physics::Collider* c = physics.FindCollider(id);
    Oradun::Physics::Rigidbody* body = c ? c->AttachedRigidbody() : nullptr;
    return body ? body->Object().GetComponent<ItemView>() : nullptr;
}

// Walks the whole subtree, because an effect may keep its particle systems on child objects. A
// multiplier of 0 stops new particles from being emitted over time and leaves the living ones to
// run out.
void SetEmission(Transform& root, float multiplier) {
    for (auto* ps : root.Object().GetComponents<Oradun::Engine::ParticleSystemComponent>())
        ps->System().emission.rateOverTimeMultiplier = multiplier;
    for (Transform* child : root.Children()) SetEmission(*child, multiplier);
}

}  // namespace

// The chunk type comes from the template; TraiceBullet reads it from the collider it hit and
// passes it on with the hit.
void HitBox::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<HitBox>("HitBox", {Oradun::Engine::Field("m_chunkType", &HitBox::m_chunkType)});
}

void HitAbsorb::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<HitAbsorb>("HitAbsorb");
}

// TraiceBullet calls this when a ray stops on the shield layer. Without a listener the hit is
// swallowed.
void HitAbsorb::OnHitRay(const Vector3& pos, const Vector3& norm) {
    if (m_listener) m_listener->OnHitRay(pos, norm);
}

void HitAbsorb::OnHitExplosion(const Vector3& pos, const Vector3& norm) {
    if (m_listener) m_listener->OnHitExplosion(pos, norm);
}

// ---------------------------------------------------------------------------

WeaponController::~WeaponController() = default;

void WeaponController::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<WeaponController>("WeaponController", ControllerFields<WeaponController>());
}

// Turns the names read from the template into loaded templates. Each stays null when its name is
// empty or unknown, so later code tests the pointer before spawning.
void WeaponController::Awake() {
    m_fireEffect = LoadTemplate(m_fireEffectName);
    m_shootDelayEffectPref = LoadTemplate(m_shootDelayEffectName);
    m_targetingPref = LoadTemplate(m_targetingName);
    m_scatter = Object().GetComponent<ScatterController>();
}

std::shared_ptr<const Oradun::Engine::ObjectTemplate> WeaponController::LoadTemplate(
    const std::string& name) const {
    // An empty name means the weapon has no such effect and is not worth a warning; only a name
    // that fails to load is logged.
    if (name.empty()) return nullptr;
    auto tmpl = Ctx().Module<Oradun::Engine::AssetStore>().LoadTemplate(name);
    if (!tmpl) Ctx().Log().LogWarning("WeaponController: no template " + Oradun::QuotePrefix(name));
    return tmpl;
}

Oradun::Engine::EngineContext& WeaponController::Ctx() const {
    return GetScene().Context();
}

float WeaponController::Now() const {
    return Ctx().Clock().Time();
}

// Ties the controller to its mount and weapon. Bind has to come before the layer mask, the visual
// and the targeting, since all three read m_baseWeapon.
void WeaponController::Init(BaseWeaponPtr baseWeapon, ResourceManagment::IWeaponSlot* slot,
                            ResourceManagment::IItemView* owner, int slotId) {
    SlotId = slotId;
    Owner = dynamic_cast<ItemView*>(owner);
    // The counter lives in the engine context, so controllers of one context share it.
    // RefrashInstance draws from it too, and a rebound weapon thereby gets a new id.
    InstanceId = Ctx().Module<WeaponControllerIds>().s_oldGenInstanceId++;
    if (!m_scatter) m_scatter = Object().GetComponent<ScatterController>();
    if (m_scatter) m_scatter->Owner = this;
    Slot = slot;
    IsEnable = true;
    Bind(std::move(baseWeapon));
    // Shots of weapons this client does not own must also be stopped by the local robot's hit
    // boxes. OnOwnerChanged sets or clears the same bit when ownership moves.
    if (m_baseWeapon && !m_baseWeapon->Owner().IsMine())
        m_rayLayerMask |= Oradun::Physics::LayerMask(1u) << WeaponLayers::kLocalHitBox;
    InitVisual();
    if (m_baseWeapon && m_baseWeapon->Owner().IsMine()) MakeTargeting();
    // The sniper's delay rule runs for the weapon the local player holds:
    // the active slot the avatar's "$wpn_atv" property names, or, before it
    // has named one, the first mount (the lowest slot id) of the robot.
    IsEquipped = false;
    if (IsLocalAvatar()) {
        auto& item = m_baseWeapon->Owner();
        std::optional<int32_t> active;
        // The key is matched as a substring, and the loop runs on after a match, so the last
        // matching property decides.
        for (const auto& [key, value] : item.Property())
            if (key.find(MMO::Client::Vantor::AvatarItem::kActiveWeaponKey) != std::string::npos)
                active = MMO::Client::Vantor::Item::AsInt(value);
        if (!active)
            if (auto* avatar = dynamic_cast<MMO::Client::Vantor::AvatarItem*>(&item))
                if (auto inv = avatar->Inventory())
                    for (const auto& [id, s] : inv->Slots()) {
                        // Mounts without a weapon are skipped, so the fallback is the first slot
                        // that actually holds one.
                        auto own = std::dynamic_pointer_cast<MMO::Client::Vantor::Items::InventorySlot>(s);
                        if (own && own->Weapon()) {
                            active = int32_t(id);
                            break;
                        }
                    }
        IsEquipped = active && *active == SlotId;
    }
}

// Swaps the weapon under the controller. The old listener is dropped first, so state changes of
// the previous weapon no longer reach this controller. A null weapon leaves it unbound with a
// trace distance of 0.
void WeaponController::Bind(BaseWeaponPtr baseWeapon) {
    m_stateSub.Reset();
    m_baseWeapon = std::move(baseWeapon);
    m_traceDist = 0.0f;
    if (!m_baseWeapon) return;
    m_stateSub =
        m_baseWeapon->onChangeState.AddListener([this](EWeaponState old) { BaseWeapon_OnChangeState(old); });
    // Reach is speed times life time: 200 units/s for 0.5 s gives 100 units. Without a bullet
    // record it stays 0, and Ray then finds nothing.
    if (const auto& b = m_baseWeapon->RecordBullet())
        m_traceDist = Col(b->speed, 0.0f) * Col(b->life_time, 0.0f);
}

// Can be called repeatedly: the module object is made once, as a child of the controller, and
// later calls only run Init on it again. The handle is kept even when the template holds no
// module, so the object is not made a second time.
void WeaponController::MakeTargeting() {
    if (m_targetingPref && m_targetingObject.Empty()) {
        Oradun::Engine::InstantiateParams params;
        params.parent = &GetTransform();
        if (SceneObject* made = Oradun::Engine::Instantiate(GetScene(), *m_targetingPref, params)) {
            m_targetingObject = made->Handle();
            m_targeting = made->GetComponent<TargeringModule>();
            if (!m_targeting)
                Ctx().Log().LogWarning("WeaponController: the targeting template has no module");
        }
    }
    if (m_targeting) m_targeting->Init(*this);
}

// Brings the layer mask and the targeting module in line with the new owner: a weapon that is no
// longer ours loses its module, one that became ours gets it.
void WeaponController::OnOwnerChanged() {
    const auto localHits = Oradun::Physics::LayerMask(1u) << WeaponLayers::kLocalHitBox;
    if (!IsMine()) {
        m_rayLayerMask |= localHits;
        if (SceneObject* obj = m_targetingObject.Empty() ? nullptr : GetScene().Find(m_targetingObject))
            GetScene().Destroy(*obj);
        // m_targeting is a raw pointer into the destroyed object, so it is cleared together with
        // the handle; an empty handle also lets MakeTargeting build a new module later.
        m_targetingObject = {};
        m_targeting = nullptr;
        return;
    }
    m_rayLayerMask &= ~localHits;
    MakeTargeting();
}

// Puts a new weapon into the same mount. Slot, view and targeting module stay as they are, and the
// two unnamed arguments are ignored.
void WeaponController::RefrashInstance(BaseWeaponPtr baseWeapon, ResourceManagment::IWeaponSlot*,
                                       ResourceManagment::IItemView*) {
    InstanceId = Ctx().Module<WeaponControllerIds>().s_oldGenInstanceId++;
    Bind(std::move(baseWeapon));
}

void WeaponController::InitVisual() {
    auto* slot = dynamic_cast<WeaponSlot*>(Slot);
    if (!slot || !slot->m_visual || !m_baseWeapon) return;
    auto handle = slot->Attach(m_baseWeapon->Id());
    if (!handle) return;
    // The handle belongs to the mount and may outlive this controller.
    Oradun::Engine::Scene* scene = &GetScene();
    // The callback captures the object's handle instead of this. If the controller is gone when
    // the view arrives, the lookup gives null and nothing happens.
    const Oradun::Engine::ObjectHandle self = Object().Handle();
    handle->AwaitCall([scene, self](ResourceManagment::IWeaponView* v) {
        SceneObject* obj = scene->Find(self);
        auto* ctrl = obj ? obj->GetComponent<WeaponController>() : nullptr;
        if (auto* view = dynamic_cast<WeaponView*>(v); ctrl && view) ctrl->OnViewInited(*view);
    });
}

void WeaponController::OnViewInited(WeaponView& view) {
    view.InitFromController(m_baseWeapon, this);
}

void WeaponController::PlayPickupEffect() {
    if (m_equippedSound && m_equippedSoundSource) m_equippedSound->Play(*m_equippedSoundSource);
}

// Gives the live effects back before the controller goes. A fire effect still in fire gets its
// fade-out, while the charge is released at once.
void WeaponController::OnDestroy() {
    m_stateSub.Reset();
    DestroyFireEffects(false);
    Release(m_shootDelayEffect, 0.0f);
}

// ---- accessors --------------------------------------------------------------

int32_t WeaponController::Id() const {
    return m_baseWeapon ? m_baseWeapon->Id() : 0;
}

const std::shared_ptr<const MMO::DbProxy::StaticData::weapon>& WeaponController::WeaponRecord() const {
    // The function returns a reference, so the case without a weapon needs a null pointer that
    // outlives the call.
    static const std::shared_ptr<const MMO::DbProxy::StaticData::weapon> none;
    return m_baseWeapon ? m_baseWeapon->Record() : none;
}

int32_t WeaponController::WeaponType() const {
    return WeaponRecord() ? Col(WeaponRecord()->weapon_type_id, 0) : 0;
}

MMO::DbProxy::StaticData::EWeaponSlotType WeaponController::SlotType() const {
    return MMO::DbProxy::StaticData::EWeaponSlotType(
        WeaponRecord() ? Col(WeaponRecord()->weapon_slot_type_id, 0) : 0);
}

float WeaponController::ShootDelay() const {
    return WeaponRecord() ? Col(WeaponRecord()->shoot_delay, 0.0f) : 0.0f;
}

bool WeaponController::IsReloadPerBullet() const {
    return WeaponRecord() && Col(WeaponRecord()->is_reload_per_bullet, 0) != 0;
}

bool WeaponController::IsInReload() const {
    return m_baseWeapon && m_baseWeapon->State() == EWeaponState::RELOAD;
}

// Counts the magazine and the storage together. With no weapon bound the answer is false, not
// true.
bool WeaponController::IsEmpty() const {
    return m_baseWeapon && m_baseWeapon->CurrBulletsCount() + m_baseWeapon->StorageBulletsCount() == 0;
}

// Movement is limited only while firing, and then only for weapons whose record does not allow it.
bool WeaponController::CanMove() const {
    return !m_inFire || (WeaponRecord() && Col(WeaponRecord()->can_move, 0) > 0);
}

// Measured from the start of fire, not its end: with a wait of 0.5 s and fire begun at 10.0, the
// slots stay locked until 10.5 even if fire ended at 10.1.
bool WeaponController::LockWeaponSlots() const {
    return Now() - BeginFireTime < m_waitAnimationTime;
}

// The fraction of the charge that has passed: 0.5 s into a delay of 2 s gives 0.25. It is not
// capped, so it grows past 1 while fire goes on. The zero test also guards the division.
float WeaponController::ShootDelayProgress() const {
    const float delay = ShootDelay();
    if (!m_inFire || delay == 0.0f) return 0.0f;
    return (Now() - BeginFireTime) / delay;
}

WeaponView* WeaponController::View() const {
    auto* slot = dynamic_cast<WeaponSlot*>(Slot);
    return slot ? slot->WeaponView() : nullptr;
}

bool WeaponController::IsMine() const {
    return m_baseWeapon && m_baseWeapon->Owner().IsMine();
}

// Tests the type of the owner item instead of asking IsMine, so it singles out the avatar itself.
// It decides whose shots kick the camera and whether IsEquipped is worked out.
bool WeaponController::IsLocalAvatar() const {
    return m_baseWeapon &&
           dynamic_cast<const MMO::Client::Vantor::MyItem*>(&m_baseWeapon->Owner()) != nullptr;
}

// Falls back to the controller's own transform when there is no slot or the slot turns out not to
// be a scene object (the bad_cast), so callers get a usable transform.
Transform* WeaponController::SlotTransform() const {
    if (Slot) {
        try {
            return &ResourceManagment::ViewObject(*Slot).GetTransform();
        } catch (const std::bad_cast&) {
        }
    }
    return &GetTransform();
}

// Not a plain getter: when the targeting module supplies a position, the view's spawn transform is
// moved there on each call. Without a view or a spawn point the mount's transform stands in.
Transform* WeaponController::BulletSpawnPoint() {
    WeaponView* view = View();
    if (!view) return SlotTransform();
    Transform* spawn = view->BulletSpawnPoint();
    if (!spawn) return SlotTransform();
    if (m_targeting)
        if (auto at = m_targeting->GetBulletSpawnPoint()) spawn->SetPosition(*at);
    return spawn;
}

// Finds the object only while it is still the use this record was made for. A pooled object
// survives its release, so the handle alone is not enough: a record with acquisition 4 gives null
// once the object has been handed out again as 5.
SceneObject* WeaponController::Resolve(const LiveEffect& effect) const {
    SceneObject* obj = effect.object.Empty() ? nullptr : GetScene().Find(effect.object);
    if (!obj || !effect.pooled) return obj;
    auto* p = obj->GetComponent<Battle::ObjectInPool>();
    return p && p->Used() && p->Acquisition() == effect.acquisition ? obj : nullptr;
}

SceneObject* WeaponController::FireEffectObject() const {
    return Resolve(m_fireEffects);
}

SceneObject* WeaponController::ShootDelayEffectObject() const {
    return Resolve(m_shootDelayEffect);
}

WeaponViewEffect* WeaponController::FireEffect() const {
    SceneObject* obj = FireEffectObject();
    return obj ? obj->GetComponent<WeaponViewEffect>() : nullptr;
}

// ---- fire control -----------------------------------------------------------

bool WeaponController::IsCanFire() const {
    if (!m_baseWeapon) return false;
    // Counts as grounded when there is no owner view or its movement is not a vehicle's, so such
    // weapons are not held back by the flight rule.
    bool grounded = true;
    if (Owner)
        if (auto* move = dynamic_cast<BaseVehicleMovement*>(Owner->MovementCtrl()))
            grounded = move->IsGrounded();
    if (!m_canFireOnFly && !grounded) return false;
    // A weapon that loads bullet by bullet may break into its own reload to fire; one that reloads
    // as a whole has to finish first.
    if (!IsReloadPerBullet() && m_baseWeapon->State() == EWeaponState::RELOAD) return false;
    return !m_targeting || m_targeting->IsCanBeginFire();
}

void WeaponController::Attack() {
    if (IsEnable && WeaponType() != int32_t(MMO::DbProxy::StaticData::EWeaponType::PASSIVE) && IsCanFire())
        BeginFire();
}

// Only the owning client reports the state. Controllers of other players' weapons pass through
// BeginFire and EndFire as well, and must not send anything.
void WeaponController::SendWeaponState(EWeaponState state) {
    if (!IsMine()) return;
    MMO::Client::Vantor::Operations::Cl2Sv_ChangeWeaponState::SendRequest(m_baseWeapon->Owner().Game(),
                                                                          SlotId, state, nullptr);
}

// Opens a burst but fires nothing itself; OnUpdate shoots on the following frames. The m_inFire
// test keeps a repeated call from restarting the delay and the shot count.
void WeaponController::BeginFire() {
    if (!IsCanFire() || !IsEnable || m_inFire ||
        WeaponType() == int32_t(MMO::DbProxy::StaticData::EWeaponType::PASSIVE))
        return;
    if (m_scatter) m_scatter->m_inFire = true;
    m_inFire = true;
    BeginFireTime = Now();
    m_shootCount = 0;
    // With a shoot delay the effect waits until OnUpdate sees the delay pass, and a weapon active
    // only on a hit waits until its ray finds something.
    if (ShootDelay() <= 0.0f && !m_activeOnlyInSuccessHit) CreateFireEffects();
    SendWeaponState(EWeaponState::FIRE);
}

// Ends a burst, or leaves it running when it may not end yet. A return before m_inFire is cleared
// means that OnUpdate keeps firing and a later call has to end it.
void WeaponController::EndFire(bool bFromSv) {
    if (!IsEnable || !m_inFire) return;
    if (m_scatter) m_scatter->m_inFire = false;
    // A remote burst can end before it got a frame to shoot in. One step is run here, while
    // m_inFire is still set, so that a short tap can still be seen.
    if (!IsMine() && m_shootCount == 0) OnUpdate();
    if (m_lockAttackToFirstBullet && m_shootCount == 0) return;
    // A local release during the charge is refused, while one from the server is obeyed. With fire
    // begun at 10.0 and a delay of 1.0, a release at 10.5 gives -0.5 and is ignored; at 10.995 it
    // gives -0.005, within the tolerance, and ends the burst.
    if (!bFromSv && Ctx().Clock().TimeDouble() - double(BeginFireTime) - double(ShootDelay()) < -0.01) return;
    m_inFire = false;
    // The charge fades out and still counts as live until it is gone, so a
    // fire begun again meanwhile makes none.
    if (SceneObject* charge = ShootDelayEffectObject()) {
        SetEmission(charge->GetTransform(), 0.0f);
        Release(m_shootDelayEffect, kEffectFadeTime);
    }
    if (m_shootType == EWeaponShootType::RAY) {
        // If no effect is live by now, one is made just to be released by the next line, so even a
        // burst that ended early shows its flash.
        if (!FireEffectObject() && !m_activeOnlyInSuccessHit) CreateFireEffects();
        DestroyFireEffects(false);
        if (auto* slot = dynamic_cast<WeaponSlot*>(Slot)) slot->EndFire();
    }
    SendWeaponState(EWeaponState::IDLE);
}

// Fires a single shot. IsCanFire has to be tested before IsCanAttack, since it is what rejects a
// null m_baseWeapon.
void WeaponController::OneShoot() {
    if (!IsEnable || !IsCanFire() || !m_baseWeapon->IsCanAttack()) return;
    const auto& info = m_baseWeapon->ItemInfo();
    // A consumable is used up on the account only if the stack covers the magazine: a count of 3
    // with 3 bullets loaded sends the request, with 4 loaded it does not. A missing account cache
    // is logged, and the shot still goes on.
    if (info && info->m_count >= 1 && WeaponRecord() && Col(WeaponRecord()->is_consumable, 0) == 1 &&
        m_baseWeapon->CurrBulletsCount() <= info->m_count) {
        auto* state = Ctx().FindModule<MMO::Client::Vantor::ClientState>();
        if (state && state->newestRc)
            MMO::Client::Vantor::Operations::Cl2Rc_ConsumeWeapon::SendRequest(
                *state->newestRc, info->m_itemInstanceId, nullptr);
        else
            Ctx().Log().LogWarning("WeaponController: no account cache for the consumed weapon");
    }
    // A weapon with a delay has to charge first, so it goes through the normal burst and OnUpdate;
    // the others shoot right here without entering fire.
    if (ShootDelay() > 0.0f)
        BeginFire();
    else
        UpdateBulletWeapon();
}

void WeaponController::OnDeath() {
    if (m_inFire) EndFire(false);
}

// ---- per frame ----------------------------------------------------------------

void WeaponController::OnUpdate() {
    // Runs before the m_inFire test, because a module has to search and lock while the weapon is
    // idle: IsCanFire may depend on a finished lock.
    if (m_targeting) m_targeting->OnUpdate();
    if (auto* slot = dynamic_cast<WeaponSlot*>(Slot)) slot->OnUpdate();
    if (!m_inFire || !m_baseWeapon) return;
    // A one-shot weapon closes its burst on the frame after its shot was counted.
    if (m_oneShoot && m_shootCount == 1) {
        EndFire(false);
        return;
    }
    // The burst is only paused here; m_inFire stays set.
    if (m_baseWeapon->State() == EWeaponState::RELOAD && !IsReloadPerBullet()) return;
    float delay = ShootDelay();
    // Another player's weapon gets a shorter charge. If the lead uses up the whole delay, the test
    // below fails and it shoots at once.
    if (!IsMine()) delay -= kRemoteDelayLead;
    const float since = Now() - BeginFireTime;
    if (delay > 0.0f && since < delay) {
        if (WeaponView* view = View()) view->OnShootDelay(since);
        // The live check keeps this to one charge, although the branch runs on each frame of the
        // delay.
        if (!ShootDelayEffectObject() && m_shootDelayEffectPref)
            if (Transform* at = BulletSpawnPoint()) {
                m_shootDelayEffect = SpawnUnder(m_shootDelayEffectPref, *at);
                // A pooled charge comes back with the emission its last fade stopped.
                if (SceneObject* charge = ShootDelayEffectObject()) SetEmission(charge->GetTransform(), 1.0f);
            }
        return;
    }
    // The weapon works only while something lies in its line of fire. Without a hit the effect
    // fades and no attack is made, but the burst stays open, so it resumes as soon as the ray
    // finds something.
    if (m_activeOnlyInSuccessHit) {
        Transform* at = BulletSpawnPoint();
        if (!at || !Ray(at->Position(), at->Forward(), m_traceDist)) {
            DestroyFireEffects(true);
            return;
        }
    }
    // Covers the first frame after a delay as well as the return from a miss, which dropped the
    // effect. For bullet weapons CreateFireEffects returns at once.
    if (!FireEffectObject()) CreateFireEffects();
    if (m_shootType == EWeaponShootType::RAY)
        UpdateRayWeapon();
    else
        UpdateBulletWeapon();
}

std::optional<Oradun::Physics::RaycastHit> WeaponController::Ray(const Vector3& from, const Vector3& dir,
                                                                 float dist) const {
    auto* physics = Ctx().FindModule<Oradun::Physics::PhysicsScene>();
    if (!physics || dist <= 0.0f) return std::nullopt;
    return physics->World().Raycast(from, dir, dist, m_rayLayerMask);
}

// Adjusts the beam length on each frame, but attacks only when the weapon is ready. The owner
// sends the enemies its rays found; other clients trace the same number of rays for the effects
// and attack without a hit list.
void WeaponController::UpdateRayWeapon() {
    Transform* spawn = BulletSpawnPoint();
    if (!spawn) return;
    Vector3 fwd = spawn->Forward();
    // On a mount mirrored along z the forward axis points backwards, so it is turned round.
    if (spawn->LossyScale().z < 0.0f) fwd = -fwd;
    if (WeaponViewEffect* effect = FireEffect(); effect && m_inFire) {
        const auto hit = Ray(spawn->Position(), fwd, m_traceDist);
        effect->MaxDist(hit ? hit->distance : m_traceDist);
    }
    if (!m_baseWeapon->IsCanAttack()) return;
    // One attack may send several rays, as a shotgun does. A null or zero column still gives one
    // ray.
    const int rays = std::max(1, WeaponRecord() ? Col(WeaponRecord()->rays_per_attack, 1) : 1);
    Vector3 end;
    if (IsMine()) {
        // The list exists only once a ray has found an enemy, so a full miss passes no list
        // instead of an empty one. With 8 rays of which 3 hit the same robot, it holds 3 entries
        // with the same id.
        std::optional<std::vector<HitInfo>> hits;
        for (int i = 0; i < rays; ++i) {
            int chunk = 0;
            // Only the first ray advances the recoil pattern and reports to the game rules, so a
            // shot of 8 rays counts as one step. After the loop, end holds the end point of the
            // last ray.
            const int id = TraiceBullet(*spawn, chunk, end, true, true, i == 0);
            if (id >= 0) {
                if (!hits) hits.emplace();
                hits->push_back(HitInfo{id, uint8_t(chunk)});
            }
        }
        // The shot count, the module and the mount react only to an attack the weapon accepted.
        if (m_baseWeapon->TryAttack(Oradun::Engine::ToWire(spawn->Position()), Oradun::Engine::ToWire(end),
                                    SlotId, true, hits, 1)) {
            if (WeaponViewEffect* effect = FireEffect()) effect->OnShoot();
            ++m_shootCount;
            if (m_targeting) m_targeting->OnShoot();
            if (auto* slot = dynamic_cast<WeaponSlot*>(Slot)) slot->OnShoot(end);
        }
        return;
    }
    for (int i = 0; i < rays; ++i) {
        int chunk = 0;
        TraiceBullet(*spawn, chunk, end, true, true, i == 0);
    }
    if (end.Magnitude() > 1.0f) PlayMissingHit(end);
    if (m_baseWeapon->TryAttack(Oradun::Engine::ToWire(spawn->Position()), {}, SlotId, false, std::nullopt,
                                0)) {
        if (WeaponViewEffect* effect = FireEffect()) effect->OnShoot();
        ++m_shootCount;
    }
}

// Traces one ray and plays what it causes on the way. Returns the item id of an enemy hit, or -1
// for a miss, a shield, scenery, a teammate or a target that is not Idle. hitPoint is set in every
// case, and chunkId is 0 unless a hit box was struck.
int WeaponController::TraiceBullet(Transform& from, int& chunkId, Vector3& hitPoint, bool createEffects,
                                   bool applyScatter, bool increaseScatterProgress) {
    chunkId = 0;
    const Vector3 origin = from.Position();
    // The ray runs from the muzzle to the aim point, which need not lie along the barrel.
    Vector3 dir = (m_rayTraceEndPoint - origin).Normalized();
    if (applyScatter) {
        if (!m_scatter) {
            dir = AddScatter(dir);
        } else {
            const auto s = m_scatter->GetNextBulletScatter(increaseScatterProgress, IsLocalAvatar());
            // The pattern point is an offset at depth 10 in the muzzle's frame, and the sum of the
            // two unit vectors halves the angle between them. A point of (0.5, 0) lies about 2.9
            // degrees off the barrel, so with the aim along the barrel the shot leaves about 1.4
            // degrees off.
            const Vector3 v = (from.Rotation() * Vector3{s.x, s.y, 10.0f}).Normalized();
            dir = (dir + v).Normalized();
        }
    }
    // Set before the returns below, so that a miss still gives tracers an end at full range.
    hitPoint = origin + dir * m_traceDist;
    // Starts one unit behind the muzzle. Something that close means the barrel is pushed into it,
    // and without this test the main ray would begin on its far side.
    if (Ray(origin - from.Forward(), dir, 1.0f)) return -1;
    const auto hit = Ray(origin, dir, m_traceDist);
    if (!hit) return -1;
    hitPoint = hit->point;
    // The module can be dereferenced here because Ray reports a hit only when the physics scene
    // exists.
    auto& physics = *Ctx().FindModule<Oradun::Physics::PhysicsScene>();
    Oradun::Physics::Collider* collider = physics.FindCollider(hit->collider);
    SceneObject* obj = collider ? &collider->Object() : nullptr;
    if (hit->layer == WeaponLayers::kShield) {
        if (HitAbsorb* absorb = obj ? obj->GetComponent<HitAbsorb>() : nullptr)
            absorb->OnHitRay(hit->point, hit->normal);
        return -1;
    }
    if (WeaponLayers::IsScenery(hit->layer)) {
        if (createEffects && m_fireEffect)
            if (WeaponViewEffect* effect = FireEffect()) effect->CreareGroundEffect(*hit, dir);
        return -1;
    }
    if (hit->layer == WeaponLayers::kHitBox)
        if (HitBox* box = obj ? obj->GetComponent<HitBox>() : nullptr) chunkId = box->m_chunkType;
    if (createEffects && m_fireEffect)
        if (WeaponViewEffect* effect = FireEffect()) effect->CreateHitEffect(chunkId, *hit, dir);
    // Reached before the team test, so hits on teammates are reported to the rules as well.
    if (IsMine() && increaseScatterProgress)
        if (GameRules* rules = Core::Game::Of(Ctx()).Rules) rules->OnLocalHit(chunkId, *hit, dir);
    ItemView* view = ViewBehind(physics, hit->collider);
    const auto& target = view ? view->BoundItem() : nullptr;
    if (!target) return -1;
    // Teammates and targets in another state than Idle still got their hit effect above, but are
    // not reported as hits.
    if (target->Team() == m_baseWeapon->Owner().Team() ||
        target->State != MMO::Common::Events::EItemStates::Idle)
        return -1;
    return target->Id();
}

// Shifts each axis by at most half the scatter angle in radians, then normalizes. A scatter of 4
// degrees gives a = 4 * 0.5 * 0.0174533, about 0.035; 2v - 1 maps a value in 0..1 onto -1..1.
Vector3 WeaponController::AddScatter(const Vector3& dir) {
    const float a = GetCurrScatter() * 0.5f * kDeg2Rad;
    auto& rand = Ctx().Rand();
    Vector3 d = dir;
    d.x += a * (2.0f * rand.Value() - 1.0f);
    d.y += a * (2.0f * rand.Value() - 1.0f);
    d.z += a * (2.0f * rand.Value() - 1.0f);
    return d.Normalized();
}

// With a recoil pattern this is the length of its current point. Otherwise the record decides:
// standing, the spread grows over the first 2 s of fire, so a scatter of 3 gives 0.75 after 0.5 s
// and 3 from 2 s on, and is 0 when not firing. On the move, scatter_in_move applies in full at
// once.
float WeaponController::GetCurrScatter() const {
    if (m_scatter) return m_scatter->GetCurrPoint().Magnitude();
    float speed = 0.0f;
    if (Owner)
        if (auto* move = dynamic_cast<BaseVehicleMovement*>(Owner->MovementCtrl()))
            speed = move->CurrSpeed().Magnitude();
    const float scatter = WeaponRecord() ? Col(WeaponRecord()->scatter, 0.0f) : 0.0f;
    const float inMove = WeaponRecord() ? Col(WeaponRecord()->scatter_in_move, 0.0f) : 0.0f;
    if (speed < 0.1f && scatter > 0.0f) {
        const float t = m_inFire ? Now() - BeginFireTime : 0.0f;
        return t < 2.0f ? scatter * t / 2.0f : scatter;
    }
    return inMove > 0.0f && speed > 0.1f ? inMove : 0.0f;
}

void WeaponController::UpdateBulletWeapon() {
    Transform* spawn = BulletSpawnPoint();
    // Only the owner launches bullets; for other players' weapons this does nothing.
    if (!m_baseWeapon || !spawn || !IsMine()) return;
    Vector3 fwd = spawn->Forward();
    if (spawn->LossyScale().z < 0.0f) fwd = -fwd;
    const Vector3 from = spawn->Position();
    if (m_forwardFromCamera)
        if (auto* cams = Ctx().FindModule<ActiveCameras>())
            if (Camera3d* cam = cams->ActiveCamera3D(Ctx()))
                if (Transform* t = cam->CameraTransform()) fwd = t->Forward();
    const auto wireFrom = Oradun::Engine::ToWire(from);
    // Three ways to aim: without a module, straight ahead; with a module that uses a target, only
    // when a bound target exists, which is named as a body hit; otherwise along the direction the
    // module returns, with fwd as its default.
    if (!m_targeting) {
        m_baseWeapon->TryAttack(wireFrom, Oradun::Engine::ToWire(fwd), SlotId, true, std::nullopt, 1);
    } else if (m_targeting->UseTarget()) {
        if (ItemView* target = m_targeting->GetTarget())
            if (const auto& item = target->BoundItem())
                m_baseWeapon->TryAttack(wireFrom, Oradun::Engine::ToWire(fwd), SlotId, true,
                                        std::vector<HitInfo>{HitInfo{
                                            item->Id(), uint8_t(MMO::DbProxy::StaticData::EChunks::BODY)}},
                                        1);
    } else {
        m_baseWeapon->TryAttack(wireFrom, Oradun::Engine::ToWire(m_targeting->GetForwardDir(from, fwd)),
                                SlotId, true, std::nullopt, 1);
    }
    ++m_shootCount;
}

// ---- effects ------------------------------------------------------------------

WeaponController::LiveEffect WeaponController::SpawnUnder(
    const std::shared_ptr<const Oradun::Engine::ObjectTemplate>& tmpl, Transform& parent) {
    LiveEffect out;
    bool pooled = false;
    // Decides from the template whether the effect comes from the pool. If the pool hands out
    // nothing, the effect is instantiated instead and later destroyed like any unpooled one. tmpl
    // must not be null.
    for (const auto& c : tmpl->Root().components)
        if (c.type && c.type->name == "ObjectInPool") pooled = true;
    SceneObject* obj = nullptr;
    if (pooled) {
        if (Battle::ObjectInPool* p = Ctx().Module<Battle::Factory>().SpawnEffect(tmpl, parent)) {
            obj = &p->Object();
            out.pooled = true;
            out.acquisition = p->Acquisition();
        }
    }
    if (!obj) {
        Oradun::Engine::InstantiateParams params;
        params.parent = &parent;
        obj = Oradun::Engine::Instantiate(GetScene(), *tmpl, params);
    }
    if (!obj) return out;
    // A pooled object may carry the pose of its last use, so parent and local pose are set anew.
    obj->GetTransform().SetParent(&parent, false);
    obj->GetTransform().SetLocalPosition(Vector3::Zero());
    obj->GetTransform().SetLocalRotation(Quaternion::Identity());
    out.object = obj->Handle();
    return out;
}

// Takes the effect off the weapon, at once or after delay seconds. A record that no longer
// resolves is ignored, so releasing twice does not disturb a later user of the pooled object. The
// caller's record is not cleared.
void WeaponController::Release(const LiveEffect& effect, float delay) {
    SceneObject* obj = Resolve(effect);
    if (!obj) return;
    if (effect.pooled) {
        auto* p = obj->GetComponent<Battle::ObjectInPool>();
        if (!p) return;
        // Back under the pool's root, so the effect outlives this controller.
        Transform* home = nullptr;
        if (auto pool = p->Pool().Obj()) home = pool->ParentObj();
        obj->GetTransform().SetParent(home, true);
        if (delay > 0.0f)
            p->SetNoUse(delay);
        else
            p->SetUsed(false);
        return;
    }
    if (delay > 0.0f) {
        // Detached to the scene root first; left under the weapon, it would vanish with its parent
        // before the delay ran out.
        obj->GetTransform().SetParent(nullptr, true);
        GetScene().Destroy(effect.object, delay);
    } else {
        GetScene().Destroy(*obj);
    }
}

// Makes the lasting effect of a ray weapon. Nothing is made when the view controls its own effects
// or no ammunition is left, and m_fireEffects then stays as it was.
void WeaponController::CreateFireEffects() {
    if (m_shootType != EWeaponShootType::RAY || !m_fireEffect) return;
    WeaponView* view = View();
    if (view && view->SelfEffectControll()) return;
    if (IsEmpty()) return;
    Transform* spawn = BulletSpawnPoint();
    if (!spawn) return;
    m_fireEffects = SpawnUnder(m_fireEffect, *spawn);
    SceneObject* obj = FireEffectObject();
    if (!obj) return;
    WeaponViewEffect* effect = obj->GetComponent<WeaponViewEffect>();
    if (effect) {
        effect->m_casingSpawn = view ? view->m_casingSpawnPoint : nullptr;
        // An effect that does not work in local space is placed at the muzzle and then cut loose
        // with its world pose kept, so it no longer follows the barrel.
        if (!effect->m_localSpace) obj->GetTransform().SetParent(nullptr, true);
    }
    // Where the mirroring comes from a parent, a local x of -1 cancels it, and the test then fails
    // on later calls.
    if (spawn->LossyScale().x < 0.0f) spawn->SetLocalScale({-1.0f, 1.0f, 1.0f});
    if (effect) effect->BeginFire();
    if (auto* slot = dynamic_cast<WeaponSlot*>(Slot)) slot->BeginFire();
}

// bWait asks for a fade-out even when the effect is not in fire.
void WeaponController::DestroyFireEffects(bool bWait) {
    if (SceneObject* obj = FireEffectObject()) {
        WeaponViewEffect* effect = obj->GetComponent<WeaponViewEffect>();
        // An effect without its component has nothing to fade.
        if ((effect && effect->InFire) || bWait) {
            // The effect says how long its fade-out lasts.
            Release(m_fireEffects, effect ? effect->EndFire() : kEffectFadeTime);
        } else {
            Release(m_fireEffects, 0.0f);
        }
    }
    // Unlike the charge, a fading fire effect no longer counts as live, so a new burst gets a
    // fresh one right away.
    m_fireEffects = {};
}

void WeaponController::OnCastBullet() {
    if (m_shootType == EWeaponShootType::RAY) return;
    // Rapid launches share one effect: a launch inside the interval skips the muzzle effect and
    // the mount's reaction too. The return leaves only this base method, so the launchers still
    // advance.
    if (Now() - m_shootEffectSpawnTime < kLaunchEffectInterval) return;
    m_shootEffectSpawnTime = Now();
    WeaponView* view = View();
    if (m_fireEffect && view) {
        if (Transform* spawn = BulletSpawnPoint()) {
            m_fireEffects = SpawnUnder(m_fireEffect, *spawn);
            if (SceneObject* obj = FireEffectObject()) {
                if (auto* effect = obj->GetComponent<WeaponViewEffect>()) {
                    effect->m_casingSpawn = view->m_casingSpawnPoint;
                    effect->OnCastBullet();
                }
                // Released as soon as it is made, with its lifetime as the delay. The next launch
                // can then overwrite m_fireEffects while the earlier effect runs out on its own
                // timer.
                Release(m_fireEffects, kLaunchEffectLifetime);
            }
        }
    }
    if (auto* slot = dynamic_cast<WeaponSlot*>(Slot)) slot->OnCastBullet();
}

// Follows the state the weapon has just entered; the argument is the one it left. The ends of fire
// pass true to EndFire, so the charge delay cannot hold them back.
void WeaponController::BaseWeapon_OnChangeState(EWeaponState oldState) {
    if (!m_baseWeapon) return;
    const EWeaponState now = m_baseWeapon->State();
    auto* slot = dynamic_cast<WeaponSlot*>(Slot);
    if (oldState == EWeaponState::RELOAD)
        if (WeaponView* view = View()) view->BreakReload();
    if (oldState == EWeaponState::FIRE && now == EWeaponState::IDLE) {
        if (slot) slot->OnIdle();
        EndFire(true);
    }
    // Only other players' weapons are started from here; the owner's burst was already begun
    // locally, which is what sent FIRE.
    if (oldState == EWeaponState::IDLE && now == EWeaponState::FIRE && !IsMine()) BeginFire();
    if (now == EWeaponState::RELOAD) {
        if (slot) slot->OnReload(true);
        EndFire(true);
    }
}

void WeaponController::PlayMissingHit(const Vector3& pos) {
    auto& factory = Ctx().Module<Battle::Factory>();
    auto* audio = Ctx().FindModule<Oradun::Engine::AudioSystem>();
    if (!audio || factory.m_missingHitsSound.empty()) return;
    const auto& name =
        factory.m_missingHitsSound[size_t(Ctx().Rand().Range(0, int32_t(factory.m_missingHitsSound.size())))];
    if (name.empty()) return;
    // A clip that cannot be loaded costs only a warning and must not break off the weapon's
    // update.
    try {
        Oradun::Engine::AudioClipLoader loader(Ctx().Module<Oradun::Engine::AssetStore>().ContentRoot());
        audio->PlayClipAtPoint(loader.Load(name), pos);
    } catch (const std::exception& e) {
        Ctx().Log().LogWarning(std::string("WeaponController: near-miss sound: ") + e.what());
    }
}

// ---- launchers ------------------------------------------------------------------

namespace {

template <class C>
std::vector<Oradun::Engine::FieldInfo> LauncherFields() {
    auto fields = ControllerFields<C>();
    fields.push_back(Oradun::Engine::Field("m_spawnEffectPref", &C::m_spawnEffectName));
    fields.push_back(Oradun::Engine::Field("m_spawnPoints", &C::m_spawnPointNames));
    return fields;
}

}  // namespace

void SpawnPointLauncher::Awake() {
    WeaponController::Awake();
    m_spawnEffectPref = LoadTemplate(m_spawnEffectName);
    // Searched under the controller's own object, not under the weapon view.
    m_spawnPoints = FindPoints(GetTransform(), m_spawnPointNames);
}

// BulletSpawnPoint is virtual, so the effect appears at the launcher's current tube. The launchers
// call this before they move their index on.
void SpawnPointLauncher::OnCastBullet() {
    WeaponController::OnCastBullet();
    if (m_spawnEffectPref)
        if (Transform* at = BulletSpawnPoint())
            Ctx().Module<Battle::Factory>().SpawnEffect(m_spawnEffectPref, *at);
}

void MLRS::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<MLRS>("MLRS", LauncherFields<MLRS>());
}

Transform* MLRS::BulletSpawnPoint() {
    if (m_spawnPoints.empty()) return WeaponController::BulletSpawnPoint();
    return m_spawnPoints[size_t(std::clamp(m_currLaunchIndex, 0, int(m_spawnPoints.size()) - 1))];
}

// Effects first, then the index, so the smoke belongs to the tube just used. With 4 points the
// launches use 0, 1, 2, 3 and then stay at 3.
void MLRS::OnCastBullet() {
    SpawnPointLauncher::OnCastBullet();
    const int last = std::max(0, int(m_spawnPoints.size()) - 1);
    m_currLaunchIndex = std::min(m_currLaunchIndex + 1, last);
    m_needLaunch = true;
}

// After the first launch this asks for an attack on each frame, so the salvo runs on by itself
// until the reload clears m_needLaunch. The index is capped, so the second test fails only when
// there are no spawn points.
void MLRS::OnUpdate() {
    WeaponController::OnUpdate();
    if (m_needLaunch && m_currLaunchIndex < int(m_spawnPoints.size())) Attack();
}

void MLRS::BaseWeapon_OnChangeState(EWeaponState oldState) {
    WeaponController::BaseWeapon_OnChangeState(oldState);
    // Leaving the reload puts the launcher back at its first tube and ends the automatic salvo.
    if (oldState == EWeaponState::RELOAD) {
        m_currLaunchIndex = 0;
        m_needLaunch = false;
    }
}

void Patriot::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<Patriot>("Patriot", LauncherFields<Patriot>());
}

Transform* Patriot::BulletSpawnPoint() {
    if (m_spawnPoints.empty()) return WeaponController::BulletSpawnPoint();
    // Goes round the tubes without end: with 4 points, index 5 uses tube 1. The index is not reset
    // on a reload, so the next launch carries on from the following tube.
    return m_spawnPoints[size_t(m_currLaunchIndex) % m_spawnPoints.size()];
}

void Patriot::OnCastBullet() {
    SpawnPointLauncher::OnCastBullet();
    ++m_currLaunchIndex;
}

void RegisterWeaponControllers(Oradun::Engine::ComponentRegistry& types) {
    WeaponController::Register(types);
    MLRS::Register(types);
    Patriot::Register(types);
    HitBox::Register(types);
    HitAbsorb::Register(types);
    RegisterTargeting(types);
}

}  // namespace LevelObjects
