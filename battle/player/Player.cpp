/*
 * Runs the local player's robot: it follows the item's state and properties, and turns stick, key
 * and camera input into movement requests and weapon fire. OnStart hooks it into the frame loop
 * and OnAttachItem subscribes it to its item, with OnEnd and OnDetachItem undoing these. In an
 * idle frame, input becomes requests, the movement component carries them out, and animation and
 * weapons then use the results. The reticle hit found on the way is shared by the look request,
 * the enemy test and the weapons. Stick values live in a table that other code also writes, so
 * when they are read and cleared matters.
 */
#include "battle/player/Player.h"

#include <cmath>

#include "app/achievements/Manager.h"
#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "app/settings/GameSettings.h"
#include "battle/camera/Joystick.h"
#include "battle/views/LightmapTint.h"
#include "battle/views/TankView.h"
#include "battle/weapons/GsInventory.h"
#include "battle/weapons/Targeting.h"
#include "battle/weapons/WeaponController.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "client/game/AvatarItem.h"
#include "client/game/Item.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/services/ClientServices.h"
#include "model/world/Base.h"

namespace LevelObjects {

using Oradun::Engine::EFramePhase;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;

namespace {

Vector3 ToVector(const MMO::Common::Vec3& v) {
    return {v.x, v.y, v.z};
}

void SetLayerDeep(Oradun::Engine::Transform& t, int layer) {
    t.Object().SetLayer(layer);
    for (auto* child : t.Children()) SetLayerDeep(*child, layer);
}

}  // namespace

void Player::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<Player>("Player");
}

// Without an item the answer is Idle, so code that needs a real item has to test m_item as well.
Player::EItemStates Player::State() const {
    return m_item ? m_item->State : EItemStates::Idle;
}

Oradun::Engine::Render::Camera* Player::ActiveCamera(Oradun::Engine::EngineContext& ctx) {
    auto* cams = ctx.FindModule<ActiveCameras>();
    return cams ? cams->ActiveCamera(ctx) : nullptr;
}

Camera3d* Player::ActiveCamera3D(Oradun::Engine::EngineContext& ctx) {
    auto* cams = ctx.FindModule<ActiveCameras>();
    return cams ? cams->ActiveCamera3D(ctx) : nullptr;
}

Oradun::Engine::Transform* Player::CameraBody() const {
    TankView* view = View();
    return view ? view->m_body : nullptr;
}

Oradun::Physics::CharacterController* Player::Controller() const {
    return Object().GetComponent<Oradun::Physics::CharacterController>();
}

// The hooks and the hit handler capture this object, so OnEnd has to release them before it goes
// away.
void Player::OnStart() {
    // Without client services the setting cannot be read and the flag keeps its value.
    if (Oradun::Engine::Services::ClientServices::TryCurrent())
        m_autoAttackEnable = GameSettings::AutoAttackEnable();
    ActivePickUpBonuses.clear();
    m_animController.Init(this);
    auto& loop = GetScene().Context().Loop();
    m_updateHook = loop.AddPhaseHook(EFramePhase::Update, [this] {
        // The loop calls the hook regardless of this component, so being disabled has to be tested
        // on each call.
        if (IsActiveAndEnabled()) FrameUpdate();
    });
    m_lateHook = loop.AddPhaseHook(EFramePhase::LateUpdate, [this] {
        if (IsActiveAndEnabled()) FrameLateUpdate();
    });
    // Mapping runs in the Input phase, so the stick table is filled before FrameUpdate reads it.
    // Without a mouse the table is left to the other input sources.
    m_desktopHook = loop.AddPhaseHook(
        EFramePhase::Input,
        [this] {
            auto& ctx = GetScene().Context();
            const auto& input = ctx.Module<Oradun::Engine::Input>();
            if (IsActiveAndEnabled() && input.mousePresent()) m_desktop.Map(ctx, input);
        },
        kDesktopInputOrder);
    if (auto* cc = Controller())
        cc->SetHitHandler([this](const Oradun::Physics::CharacterHit& hit) {
            m_movement.OnControllerColliderHit({hit.layer, hit.normal});
        });
}

void Player::OnEnd() {
    m_updateHook.Reset();
    m_lateHook.Reset();
    m_desktopHook.Reset();
    if (auto* cc = Controller()) cc->SetHitHandler(nullptr);
}

// The subscriptions are held in members for OnDetachItem to drop. The rules hear of the player
// only after the listeners are in place, so changes they cause are not missed.
void Player::OnAttachItem() {
    auto* item = m_item.get();
    if (!item) return;
    m_stateSub =
        item->StateChanged.AddListener([this](EItemStates now, EItemStates) { OnStateChanged(now); });
    m_teleportSub = item->Teleported.AddListener([this](MMO::Client::Vantor::Item&) { OnTeleported(); });
    m_propertySub = item->PropertyChanged.AddListener(
        [this](MMO::Client::Vantor::Item&, const std::string& name, const MMO::Common::PropertyValue& value) {
            OnPropertyChanged(name, value);
        });
    m_setSub = item->SetProperty.AddListener([this](MMO::Client::Vantor::Item&) { ApplyProperties(); });
    m_storageSub = item->onChangedVehicleStorage.AddListener([this] {
        // The old view belongs to the vehicle being replaced, and a reticle hit found with it must
        // not steer the new weapons.
        ClearView();
        m_currHitFromReticle.reset();
    });
    // Only an avatar item has equipment; for other items the view is not rebuilt by this route.
    if (auto* avatar = dynamic_cast<MMO::Client::Vantor::AvatarItem*>(item))
        m_equipSub = avatar->onEquipInited.AddListener([this] { ChangeView(); });
    if (Oradun::Engine::Services::ClientServices::TryCurrent())
        m_autoAttackSub = GameSettings::onChangeAutoAttack().AddListener(
            [this] { m_autoAttackEnable = GameSettings::AutoAttackEnable(); });
    if (GameRules* rules = Core::Game::Of(GetScene().Context()).Rules) rules->OnCreatePlayer(*this);
    // A press left over from before must not fire the new item's weapons.
    Joystick::Table(GetScene().Context()).s_Values["attack"] = {};
}

void Player::OnDetachItem() {
    // A listener added in OnAttachItem needs its subscription in this list too, or it would go on
    // calling this player for the old item.
    for (auto* s : {&m_stateSub, &m_teleportSub, &m_propertySub, &m_setSub, &m_storageSub, &m_equipSub,
                    &m_autoAttackSub})
        s->Reset();
}

// Brings a new view in line with the present state, which may have changed while there was no
// view: a hidden player's view is switched off at once. The movement is bound again because its
// tower starts from the view's rotation. The camera is created only once and outlives later views.
void Player::OnViewChanged(TankView& view) {
    view.SetHitBoxesLayer(kHitBoxLayer);
    view.Object().SetLayer(kVisualLayer);
    OnStateChanged(State());
    m_movement.Init(this, Controller());
    if (!Object().GetComponent<Camera3d>()) {
        m_camera = &Object().AddComponent<Camera3d>();
        // Set before Init, so the camera knows its player by then.
        m_camera->Player = this;
        m_camera->Init();
    }
}

void Player::EnableColliders(bool enable) {
    for (auto* c : Object().GetComponents<Oradun::Physics::Collider>()) c->SetEnabled(enable);
}

// May run without a view, since state and view arrive independently; OnViewChanged runs it again
// for the view. Death leaves view and colliders on, Hide switches both off, and Idle restores
// them.
void Player::OnStateChanged(EItemStates newState) {
    auto& ctx = GetScene().Context();
    auto& game = Core::Game::Of(ctx);
    TankView* view = View();
    switch (newState) {
        case EItemStates::Death:
            m_animController.SetDead(true);
            if (view) view->OnDeath();
            game.OnDeathLocalPlayer();
            break;
        case EItemStates::Hide:
            m_animController.SetDead(false);
            if (view) view->Object().SetActive(false);
            EnableColliders(false);
            break;
        case EItemStates::Idle:
            game.OnSpawnLocalPlayer();
            // An attack held at the moment of death does not fire on respawn.
            Joystick::Table(ctx).s_Values["attack"] = {};
            if (game.Rules && view) game.Rules->OnRespawnItemView(*this);
            m_movement.OnSpawn();
            m_animController.SetDead(false);
            if (view) view->Object().SetActive(true);
            // The robot is moved before its colliders come back, so they do not appear at the
            // place where it died.
            if (m_item) GetTransform().SetPosition(ToVector(m_item->Position));
            EnableColliders(true);
            if (view) view->IsInDeath = false;
            break;
    }
}

// Handles one changed property by name and ignores names it does not know. A value that is not an
// integer is logged for the team and passed over for the speed and damage, which keep their old
// values.
void Player::OnPropertyChanged(const std::string& name, const MMO::Common::PropertyValue& value) {
    using MMO::Client::Vantor::Item;
    if (name == "team") {
        const auto team = Item::AsInt(value);
        if (!team) {
            GetScene().Context().Log().LogError("Invalid type");
            return;
        }
        if (GameRules* rules = Core::Game::Of(GetScene().Context()).Rules)
            rules->OnCangePlayerTeam(*this, *team);
    } else if (name == "hp") {
        UpdateHp();
    } else if (name == MMO::Common::World::Base::Property_ItemKills) {
        // The item's own value, not the event's: a kill is counted once it is stored.
        const auto kills = m_item ? m_item->IntProperty(name) : std::nullopt;
        auto* services = GetScene().Context().FindModule<Oradun::Engine::Services::ClientServices>();
        if (kills && *kills > 0 && services) services->Get<Manager>().OnSignal(ESignal::KILL);
    } else if (name == "move_speed") {
        if (const auto v = Item::AsInt(value)) MoveSpeed = float(*v);
    } else if (name == "damage_mult") {
        // The value is in percent: 150 gives a factor of 1.5.
        if (const auto v = Item::AsInt(value)) DamageMult = float(*v) / 100.0f;
    }
}

// Replays the stored values through the same handler, for properties set before anyone listened.
// Kills are not in the list, so attaching to an item with kills does not signal another one.
void Player::ApplyProperties() {
    if (!m_item) return;
    for (const char* key : {"team", "move_speed", "damage_mult"}) {
        if (const auto* value = m_item->Property().Find(key)) OnPropertyChanged(key, *value);
    }
    UpdateHp();
}

void Player::UpdateHp() {
    if (!m_item) return;
    const auto hp = m_item->IntProperty("hp"), max = m_item->IntProperty("hp.max");
    // Both values are needed, so the old share stays until the two are known. 30 of 120 gives
    // 0.25; the casts prevent integer division, which would give 0.
    if (hp && max) HpProgress = float(*hp) / float(*max);
}

void Player::OnTeleported() {
    if (!m_item) return;
    auto& ctx = GetScene().Context();
    ctx.Log().LogFormat("Teleported: yaw {}", m_item->Rotation);
    GetTransform().SetPositionAndRotation(ToVector(m_item->Position),
                                          Quaternion::Euler(0.0f, m_item->Rotation, 0.0f));
    // The look point is set ahead of the new facing, or the tower would turn back towards a point
    // near the old place. It reads the transform, so it has to follow the placement.
    m_movement.RequestLoock(GetTransform().Position() + GetTransform().Forward() * kTeleportLookDistance);
}

// One frame of the player. It needs a view, an item and a running game; a dead robot only falls,
// and a hidden one only drops its pending sprint and jump so that they do not go off on return.
void Player::FrameUpdate() {
    auto& ctx = GetScene().Context();
    auto& game = Core::Game::Of(ctx);
    if (!View() || game.IsEnd || !m_item) return;
    auto& values = Joystick::Table(ctx).s_Values;
    switch (State()) {
        case EItemStates::Death:
            m_movement.UpdateDeath();
            return;
        case EItemStates::Hide:
            values["sprint"] = {};
            values["jump"] = {};
            return;
        case EItemStates::Idle:
            break;
    }
    UpdateMaterial();
    const StickValue move = values["move"];
    // Copied here because UpdateFire may clear the table entry during this same frame.
    const float attackAxis = values["attack"].z;
    // Held buttons and keys write their value every frame; read once, then
    // cleared, so a released one stops at the next frame.
    const bool jump = values["jump"] != StickValue{};
    const bool sprint = values["sprint"] != StickValue{};
    values["sprint"] = {};
    values["jump"] = {};
    m_movement.InSprint = sprint;
    if (jump) m_movement.RequestJump();

    const auto& input = ctx.Module<Oradun::Engine::Input>();
    Vector3 wanted{move.x + input.GetAxis("Horizontal"), 0.0f, move.y + input.GetAxis("Vertical")};
    // Comes out as 1 for a stick pushed in some direction and 0 for one at rest, so a half-pushed
    // stick walks at full speed.
    const float amount = wanted.Normalized().Magnitude();
    m_animController.SetGrounded(m_movement.IsGrounded());

    Camera3d* camera = ActiveCamera3D(ctx);
    Oradun::Engine::Transform* camT = camera ? camera->CameraTransform() : nullptr;
    // Makes the input relative to the camera: with the camera turned 90 degrees to the right,
    // pushing forward gives +x and a heading of about 1.57. The amount is taken before this, so
    // the camera's pitch does not change it.
    if (camT) wanted = camT->Rotation() * wanted;
    const float heading = std::atan2(wanted.x, wanted.z);

    // Cleared first, so a frame without a camera or physics has no target left from the last one.
    m_currHitFromReticle.reset();
    std::optional<Vector3> look;
    if (auto ray = camera ? camera->GetReticleRay() : std::nullopt) {
        if (auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>())
            m_currHitFromReticle =
                physics->World().Raycast(ray->origin, ray->direction, kReticleRayLength, m_weaponsRayMode);
        // With nothing hit, the far end of the ray serves as look point, so the tower still
        // follows the reticle against the sky.
        look = m_currHitFromReticle ? m_currHitFromReticle->point
                                    : ray->origin + ray->direction * kReticleRayLength;
    }
    if (look) m_movement.RequestLoock(*look);
    m_movement.RequestMove(amount * m_animController.GetSpeedMult());
    // With the stick at rest the heading would be that of a zero vector; skipping it keeps the
    // last one.
    if (amount > 0.0f) m_movement.RequestRotate(heading);
    // Comes after the requests, which it consumes, and before the animation calls, which read the
    // speed and turn angle it produces.
    m_movement.Update();

    m_animController.UpdateSpeed(m_movement.CurrSpeed().Magnitude(), 0.0f, 0.0f);
    m_animController.UpdateRoll(m_movement.Body2MoveAngle(), m_movement.IsInRotationState());
    UpdateFire(attackAxis);
    if (m_cameraPivot && camera) {
        // Written afresh from the camera's recoil and not added up, so the pivot returns to rest
        // as the recoil fades to zero.
        m_cameraPivot->SetLocalRotation(Quaternion::Euler(-camera->Recoil.y, camera->Recoil.x, 0.0f));
        const Vector3 p = m_cameraPivot->LocalPosition();
        m_cameraPivot->SetLocalPosition({p.x, p.y, -camera->RecoilZ});
    }
}

// Tints the body by the lightmap of the ground below it. The ray and the sampling are spaced out
// by an interval that depends on the quality level.
void Player::UpdateMaterial() {
    auto& ctx = GetScene().Context();
    const float now = ctx.Clock().Time();
    auto* render = ctx.FindModule<Oradun::Engine::Render::RenderScene>();
    if (now - m_oldLightmapsUpdateTime < LightmapTintInterval(render ? render->QualityLevel() : 0)) return;
    // Stamped before the checks, so a failed attempt also waits for the next interval. A ray that
    // finds nothing leaves the last tint.
    m_oldLightmapsUpdateTime = now;
    TankView* view = View();
    auto* body = view && view->m_bodyRenderer
                     ? view->m_bodyRenderer->Object().GetComponent<Oradun::Engine::Render::Renderer>()
                     : nullptr;
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    if (!body || !physics) return;
    if (auto hit = physics->World().Raycast(GetTransform().Position(), Vector3::Down(), kTintRayLength, mask))
        if (auto sample = SampleLightmap(ctx, *hit)) ApplyLightmap(*body, *sample);
}

// True when the reticle hit belongs to an idle robot of another team. The collider may sit on a
// child object, so the robot is found through the rigidbody it is attached to; a missing link on
// that path means no enemy.
bool Player::EnemyUnderReticle() const {
    if (!m_currHitFromReticle || !m_item) return false;
    const auto& hit = *m_currHitFromReticle;
    // The layer test rules out ordinary scenery before the lookups below.
    if (hit.layer != kRobotLayerA && hit.layer != kRobotLayerB) return false;
    auto* physics = GetScene().Context().FindModule<Oradun::Physics::PhysicsScene>();
    Oradun::Physics::Collider* collider = physics ? physics->FindCollider(hit.collider) : nullptr;
    Oradun::Physics::Rigidbody* body = collider ? collider->AttachedRigidbody() : nullptr;
    ItemView* view = body ? body->Object().GetComponent<ItemView>() : nullptr;
    const auto& target = view ? view->BoundItem() : nullptr;
    return target && target->State == EItemStates::Idle && target->Team() != m_item->Team();
}

// Aims the weapons of both slot types but fires only the AUTO ones. fAttackAxis is the value read
// at the start of the frame, so clearing the table here does not lose this frame's press.
void Player::UpdateFire(float fAttackAxis) {
    using MMO::DbProxy::StaticData::EWeaponSlotType;
    auto& ctx = GetScene().Context();
    auto* avatar = dynamic_cast<MMO::Client::Vantor::AvatarItem*>(m_item.get());
    const auto inventory = avatar ? avatar->Inventory() : nullptr;
    auto* battle = dynamic_cast<IBattleInventory*>(inventory.get());
    // Casting a null inventory gives null, so this one test also covers an item that is no avatar
    // or has no inventory yet.
    if (!battle) return;
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    const bool enemy = EnemyUnderReticle();
    auto& attack = Joystick::Table(ctx).s_Values["attack"];
    Camera3d* camera = ActiveCamera3D(ctx);
    Oradun::Engine::Render::Camera* mainCam = ActiveCamera(ctx);
    const float defFov = camera ? camera->DefaultFov : kFallbackFov;
    for (const EWeaponSlotType type : {EWeaponSlotType::AUTO, EWeaponSlotType::UP_MIDLE}) {
        for (const auto& [slotId, slot] : inventory->Slots()) {
            if (!slot || slot->SlotType() != type) continue;
            auto* wc = dynamic_cast<WeaponController*>(battle->ControllerOf(slotId));
            if (!wc) continue;
            // The mount turns towards the point under the reticle; without a hit it keeps its last
            // target.
            if (m_currHitFromReticle)
                if (auto* mount = dynamic_cast<WeaponSlot*>(wc->Slot))
                    mount->SetRayTargetPoint(m_currHitFromReticle->point);
            // The weapon itself gets the point its barrel really faces, which can be an obstacle
            // nearer than the reticle's target. The enemy flag still comes from the reticle.
            if (Oradun::Engine::Transform* spawn = wc->BulletSpawnPoint(); spawn && physics)
                if (auto hit = physics->World().Raycast(spawn->Position(), spawn->Forward(), kBarrelRayLength,
                                                        m_weaponsRayMode))
                    wc->SetRayTargetPoint(hit->point, enemy);
            // With auto attack on, the entry is emptied so that an old press does not persist; a
            // held button has to write it again.
            if (m_autoAttackEnable) attack = {};
            if (type != EWeaponSlotType::AUTO) continue;
            // The auto-fire wish of an UP_MIDLE weapon would go unused.
            TargeringModule* module = wc->TargetingModule();
            // A targeting module, where the weapon has one, decides in place of the weapon's own
            // check.
            const bool autoFire =
                m_autoAttackEnable && (module ? module->IsCanAutoAttack() : wc->CheckAttack());
            WeaponView* view = wc->View();
            // Reloading or a melee weapon ends aiming, and InAim is cleared, so the view does not
            // go back to aiming by itself after the reload.
            if (InAim && !wc->IsInReload() && wc->m_weaponFilterType != EWeaponFilterType::MELEE) {
                if (view) view->OnAim(true, mainCam, defFov);
            } else {
                if (view) view->OnAim(false, mainCam, defFov);
                InAim = false;
            }
            // Called in each idle frame, so a held attack repeats BeginFire and a released one
            // repeats EndFire.
            if (fAttackAxis > kAttackThreshold || autoFire)
                wc->BeginFire();
            else
                wc->EndFire(false);
        }
    }
}

void Player::FrameLateUpdate() {
    // Restricted to idle, so the aim bones of a dead or hidden robot are not turned towards the
    // look point.
    if (!m_item || State() != EItemStates::Idle) return;
    m_movement.LateUpdate();
}

}  // namespace LevelObjects
