/*
 * Turns the events of a bound item into movement requests, weapon aim, label updates and state
 * changes, and advances the result from three frame-loop hooks. OnAttachItem subscribes to the
 * item, OnStart hooks the loop, and OnDetachItem and OnEnd undo these separately. OnSetProperty is
 * the turning point: it picks and initialises the movement and sets m_bInited, and until then
 * looks, weapon slot changes, bullet casts, hp updates and FrameUpdate return early. The active
 * weapon may be found later than that, so FrameUpdate keeps asking for it.
 */
#include "battle/remote/ForeignPlayer.h"

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "app/sound/SoundLooper.h"
#include "battle/views/LightmapTint.h"
#include "battle/views/TankView.h"
#include "battle/weapons/GsInventory.h"
#include "battle/weapons/WeaponController.h"
#include "battle/weapons/WeaponSlot.h"
#include "battle/weapons/WeaponView.h"
#include "client/game/AvatarItem.h"
#include "client/game/Bullet.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "client/reception/Rc.h"
#include "database/rules/PlayerUtils.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/WireMath.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace LevelObjects {

using MMO::Client::Vantor::AvatarItem;
using MMO::DbProxy::StaticData::EWeaponSlotType;
using Oradun::Engine::EFramePhase;
using Oradun::Engine::Quaternion;

// The movement exists from construction, so moves, jumps and collider hits that come before the
// first property table have a receiver. OnSetProperty may swap it for the AI kind.
ForeignPlayer::ForeignPlayer() : m_movement(std::make_unique<ForeignMovement>()) {}
ForeignPlayer::~ForeignPlayer() = default;

void ForeignPlayer::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<ForeignPlayer>("ForeignPlayer");
}

ForeignPlayer::EItemStates ForeignPlayer::State() const {
    return m_item ? m_item->State : EItemStates::Idle;
}

// Looked up on each call and null when the object has no such component, which OnStart and OnEnd
// check for.
Oradun::Physics::CharacterController* ForeignPlayer::Controller() const {
    return Object().GetComponent<Oradun::Physics::CharacterController>();
}

bool ForeignPlayer::MoveSoundLooping() const {
    return m_moveSounds && m_moveSounds->m_looping;
}

// FrameUpdate returns early once the game has ended and would no longer stop the loop, so it is
// stopped here.
void ForeignPlayer::OnEndGame() {
    if (m_moveSounds) m_moveSounds->StopLoop();
}

void ForeignPlayer::OnStart() {
    m_animController.Init(this);
    // A looper assigned beforehand is kept; the children are searched only when there is none.
    if (!m_moveSounds) m_moveSounds = Object().GetComponentInChildren<Scripts::Sound::SoundLooper>(true);
    auto& loop = GetScene().Context().Loop();
    // The hooks belong to the frame loop, not to this component, so each one checks for itself
    // that the view is active and enabled.
    m_updateHook = loop.AddPhaseHook(EFramePhase::Update, [this] {
        if (IsActiveAndEnabled()) FrameUpdate();
    });
    m_fixedHook = loop.AddPhaseHook(EFramePhase::FixedUpdate, [this] {
        if (IsActiveAndEnabled()) FixedFrameUpdate();
    });
    m_lateHook = loop.AddPhaseHook(EFramePhase::LateUpdate, [this] {
        if (IsActiveAndEnabled()) FrameLateUpdate();
    });
    // The handler reads m_movement at the time of the hit, so it still reaches the right object
    // after OnSetProperty has replaced the movement.
    if (auto* cc = Controller())
        cc->SetHitHandler([this](const Oradun::Physics::CharacterHit& hit) {
            if (m_movement) m_movement->OnControllerColliderHit({hit.layer, hit.normal});
        });
}

// The hooks and the hit handler capture this view, so they must be gone before it is. The item's
// subscriptions are not dropped here but in OnDetachItem.
void ForeignPlayer::OnEnd() {
    m_updateHook.Reset();
    m_fixedHook.Reset();
    m_lateHook.Reset();
    if (auto* cc = Controller()) cc->SetHitHandler(nullptr);
}

void ForeignPlayer::OnAttachItem() {
    auto* item = m_item.get();
    if (!item) return;
    // A move that arrives while the robot has no view is dropped, not stored for later.
    m_movedSub = item->Moved.AddListener([this](Item&, const MMO::Common::Events::ItemMoved& moved) {
        if (View() && m_movement) m_movement->OnItemMoved(moved);
    });
    m_lookSub = item->LookingTo.AddListener(
        [this](Item&, const MMO::Common::Vec3& point) { OnLookingTo(Oradun::Engine::FromWire(point)); });
    m_stateSub =
        item->StateChanged.AddListener([this](EItemStates now, EItemStates) { OnStateChanged(now); });
    m_teleportSub = item->Teleported.AddListener([this](Item&) { OnTeleported(); });
    m_setSub = item->SetProperty.AddListener([this](Item&) { OnSetProperty(); });
    m_propertySub = item->PropertyChanged.AddListener(
        [this](Item&, const std::string& name, const MMO::Common::PropertyValue& value) {
            OnPropertyChanged(name, value);
        });
    m_emojiSub = item->OnShowEmoji.AddListener([this](const std::string& emoji) { OnShowEmoji(emoji); });
    m_jumpSub = item->onJump.AddListener([this] {
        if (m_movement) m_movement->OnItemJump();
    });
    m_storageSub = item->onChangedVehicleStorage.AddListener([this] { ClearView(); });
    // These two events exist on avatar items alone; for another kind of item both subscriptions
    // stay empty.
    if (auto* avatar = dynamic_cast<AvatarItem*>(item)) {
        m_slotSub = avatar->onChangeActiveWeaponSlot.AddListener(
            [this](int32_t id) { OnChangeActiveWeaponSlot(id); });
        m_equipSub = avatar->onEquipInited.AddListener([this] { ChangeView(); });
    }
    // StateChanged reports later changes, so the state the item already has is applied by hand.
    OnStateChanged(State());
}

// The handlers capture this view, so a subscription added in OnAttachItem must be added to this
// list too.
void ForeignPlayer::OnDetachItem() {
    for (auto* s : {&m_movedSub, &m_lookSub, &m_stateSub, &m_teleportSub, &m_setSub, &m_propertySub,
                    &m_emojiSub, &m_jumpSub, &m_storageSub, &m_slotSub, &m_equipSub})
        s->Reset();
}

// Without a group every robot gets a label. With one, a robot gets it only if its "name" property
// equals a member's name: in a group of A and B, item B gets a squad label and item C gets none.
// When none is made m_lable stays null, so the next property table tries again.
void ForeignPlayer::MakeLable() {
    if (!m_item || !m_lablePref) return;
    std::string squadName;
    bool make = true;
    auto* rc = MMO::Client::Vantor::Rc::TryInstance();
    if (rc && rc->Group) {
        make = false;
        const auto name = m_item->Property().Find("name");
        const std::string* itemName = name ? std::get_if<std::string>(name) : nullptr;
        for (const auto& member : rc->Group->Members())
            if (member && itemName && member->name == *itemName) {
                make = true;
                squadName = member->name;
                break;
            }
    }
    if (!make) return;
    m_lable = m_lablePref();
    if (!m_lable) return;
    m_lable->SetAnchore(m_lableAnchore);
    if (!squadName.empty()) m_lable->InitForSquad(squadName);
}

// Can run again for the same item: the label and the AI movement are kept if present, while Init
// and the steps after it are repeated.
void ForeignPlayer::OnSetProperty() {
    auto* item = m_item.get();
    if (!item) return;
    if (!m_lable) MakeLable();
    if (m_lable) {
        // Server AI users get blank names but still show a level.
        if (item->IsServerAiUser()) {
            m_lable->SetNames("", "");
        } else {
            const auto* name = item->Property().Find("name");
            const std::string* text = name ? std::get_if<std::string>(name) : nullptr;
            m_lable->SetNames(text ? *text : std::string(), text ? *text : std::string());
        }
        m_lable->SetLevel(MMO::DbProxy::StaticData::Player::PlayerUtils::Xp2Level(item->Xp()));
    }
    // The swap must come before Init, which would otherwise set up the movement being thrown away.
    // The cast keeps an AI movement that is already there, with its state, when another table
    // arrives.
    if (item->AiType() == MMO::Common::Events::EAiType::SimplePlayer &&
        !dynamic_cast<AiForeignMovement*>(m_movement.get()))
        m_movement = std::make_unique<AiForeignMovement>();
    m_movement->Init(this, Controller());
    // Must be set before the calls below: the weapon slot change and UpdateHp do nothing while it
    // is false.
    m_bInited = true;
    if (IBattleInventory* inventory = Inventory()) inventory->OnChangeItemView(*this);
    // The attach call may have run before the label existed or the view was initialised, so the
    // state is applied once more.
    OnStateChanged(State());
    for (const char* key : {"move_speed", "damage_mult"})
        if (const auto* value = item->Property().Find(key)) ApplyFigure(key, *value);
    if (const auto slot = item->IntProperty("$wpn_atv")) OnChangeActiveWeaponSlot(*slot);
    UpdateHp();
    if (m_aiCalls) m_aiCalls->OnItemSetProperty();
}

// "damage_mult" arrives as a percentage: 150 becomes 1.5. A value that AsInt cannot turn into a
// number leaves the old figure in place.
void ForeignPlayer::ApplyFigure(const std::string& name, const MMO::Common::PropertyValue& value) {
    if (name == "move_speed") {
        if (const auto v = Item::AsInt(value)) MoveSpeed = float(*v);
    } else if (name == "damage_mult") {
        if (const auto v = Item::AsInt(value)) DamageMult = float(*v) / 100.0f;
    }
}

void ForeignPlayer::OnPropertyChanged(const std::string& name, const MMO::Common::PropertyValue& value) {
    if (name == "hp") UpdateHp();
    ApplyFigure(name, value);
    if (m_aiCalls) m_aiCalls->OnItemPropertyChanged(name, value);
}

// Both figures are read from the item, so the caller passes nothing: hp 30 with hp.max 120 gives
// 0.25. A missing figure or a zero maximum leaves the bar as it was, which also avoids dividing by
// zero.
void ForeignPlayer::UpdateHp() {
    if (!m_bInited || !m_lable || !m_item) return;
    const auto hp = m_item->IntProperty("hp"), max = m_item->IntProperty("hp.max");
    if (hp && max && *max != 0) m_lable->SetHpProgress(float(*hp) / float(*max));
}

// An unknown slot keeps the current weapon. A known slot whose controller is null or of another
// type sets m_activeWeapon to null, and FrameUpdate then retries.
void ForeignPlayer::OnChangeActiveWeaponSlot(int32_t slotId) {
    if (!m_bInited) return;
    auto* avatar = dynamic_cast<AvatarItem*>(m_item.get());
    auto* inventory = avatar ? dynamic_cast<GsInventory*>(avatar->Inventory().get()) : nullptr;
    const auto slot = inventory ? inventory->GetGsSlot(slotId) : nullptr;
    if (!slot) return;
    m_activeWeapon = dynamic_cast<WeaponController*>(slot->Controller());
}

void ForeignPlayer::EnableColliders(bool enable) {
    for (auto* c : Object().GetComponents<Oradun::Physics::Collider>()) c->SetEnabled(enable);
}

// Also called with an unchanged state, from OnAttachItem and OnSetProperty, so each case has to
// bear being repeated.
void ForeignPlayer::OnStateChanged(EItemStates newState) {
    TankView* view = View();
    switch (newState) {
        // Hiding works without a view: label, colliders and sound are still switched off. Death
        // and Idle do nothing without one.
        case EItemStates::Hide:
            if (m_lable) {
                m_lable->SetActive(false);
                if (m_item)
                    m_lable->SetLevel(MMO::DbProxy::StaticData::Player::PlayerUtils::Xp2Level(m_item->Xp()));
            }
            if (view) view->Object().SetActive(false);
            EnableColliders(false);
            if (m_moveSounds) m_moveSounds->StopLoop();
            break;
        case EItemStates::Death:
            if (!view) break;
            if (m_lable) m_lable->OnDeath();
            m_animController.SetDead(true);
            // All weapon controllers are told, not just the active one.
            for (auto* c : WeaponControllers())
                if (auto* wc = dynamic_cast<WeaponController*>(c)) wc->OnDeath();
            view->OnDeath();
            break;
        // Idle doubles as the respawn, so it reverses what Hide and Death did: label, animation,
        // view object, colliders and the death flag.
        case EItemStates::Idle: {
            if (!view) break;
            if (GameRules* rules = Core::Game::Of(GetScene().Context()).Rules)
                rules->OnRespawnItemView(*this);
            if (m_lable) {
                m_lable->SetActive(true);
                m_lable->OnIdle();
            }
            if (m_movement) m_movement->OnSpawn();
            m_animController.SetDead(false);
            view->Object().SetActive(true);
            UpdateHp();
            EnableColliders(true);
            view->IsInDeath = false;
            break;
        }
    }
}

// Writes the transform directly instead of asking the movement to travel there. Pitch and roll
// become zero, and a converted height of 3 becomes 3.25.
void ForeignPlayer::OnTeleported() {
    if (!m_item) return;
    GetTransform().SetPositionAndRotation(
        Oradun::Engine::FromWire(m_item->Position) + Vector3{0.0f, kTeleportLift, 0.0f},
        Quaternion::Euler(0.0f, m_item->Rotation, 0.0f));
}

void ForeignPlayer::OnLookingTo(const Vector3& point) {
    if (!m_bInited) return;
    if (m_aiCalls && m_aiCalls->RequestLoock(point)) return;
    if (m_movement) m_movement->RequestLoock(point);
    // The look point first; a barrel ray that hits replaces it below.
    if (m_activeWeapon) m_activeWeapon->SetRayTargetPoint(point, false);
    // The inventory is needed through two interfaces: one lists the slots, the other finds the
    // controller for a slot id.
    auto* avatar = dynamic_cast<AvatarItem*>(m_item.get());
    auto* inventory = avatar ? avatar->Inventory().get() : nullptr;
    auto* battle = dynamic_cast<IBattleInventory*>(inventory);
    if (!inventory || !battle) return;
    auto* physics = GetScene().Context().FindModule<Oradun::Physics::PhysicsScene>();
    for (const auto& [slotId, slot] : inventory->Slots()) {
        // AUTO slots aim on their own whether or not they are the active weapon; other slots are
        // skipped.
        if (!slot || slot->SlotType() != EWeaponSlotType::AUTO) continue;
        auto* wc = dynamic_cast<WeaponController*>(battle->ControllerOf(slotId));
        if (!wc) continue;
        if (auto* mount = dynamic_cast<WeaponSlot*>(wc->Slot)) mount->SetRayTargetPoint(point);
        Oradun::Engine::Transform* spawn = wc->BulletSpawnPoint();
        if (!spawn || !physics) continue;
        // The ray follows the direction the barrel has now, not the line to the look point, so the
        // target is what the barrel really faces. On a miss the controller keeps the target it
        // had.
        if (auto hit = physics->World().Raycast(spawn->Position(), spawn->Forward(), kBarrelRayLength,
                                                m_weaponsRayMode))
            wc->SetRayTargetPoint(hit->point, false);
    }
}

// Without a local avatar in the net game, or without a label, the emoji is dropped.
void ForeignPlayer::OnShowEmoji(const std::string& emoji) {
    auto* net = Core::Game::Of(GetScene().Context()).GetNetGame();
    if (net && net->Avatar() && m_lable) m_lable->OnShowEmoji(emoji);
}

void ForeignPlayer::OnCastBullet(Item& bullet) {
    (void)bullet;
    if (!m_bInited) return;
    const auto* b = dynamic_cast<const MMO::Client::Vantor::Items::Bullet*>(&bullet);
    // A negative slot id names no slot to look up, so the cast has no weapon to notify.
    if (!b || b->SlotId < 0) return;
    if (IBattleInventory* inventory = Inventory())
        if (auto* wc = dynamic_cast<WeaponController*>(inventory->ControllerOf(b->SlotId)))
            wc->OnCastBullet();
}

void ForeignPlayer::FrameUpdate() {
    auto& ctx = GetScene().Context();
    auto& game = Core::Game::Of(ctx);
    if (game.IsEnd || !Object().ActiveInHierarchy() || !View() || State() == EItemStates::Hide ||
        !m_bInited || !m_item)
        return;
    // The slot's controller may be loaded after the properties were applied, so the lookup is
    // repeated each frame until it succeeds.
    if (!m_activeWeapon)
        if (const auto slot = m_item->IntProperty("$wpn_atv")) OnChangeActiveWeaponSlot(*slot);
    // Runs first because the animation, sound and grounded checks below read the speed and state
    // it updates.
    m_movement->Update();
    // Speed and roll are fed to the animation from here only for items with no AI type.
    if (m_item->AiType() == MMO::Common::Events::EAiType::None) {
        m_animController.UpdateSpeed(m_movement->CurrSpeed().Magnitude(), 0.0f, 0.0f);
        m_animController.UpdateRoll(m_movement->Body2MoveAngle(), m_movement->IsInRotationState());
    }
    const bool grounded = m_movement->IsGrounded();
    if (m_moveSounds) {
        // Both conditions must hold: a robot in the air, or at a speed of exactly 1, is silent.
        if (grounded && m_movement->CurrSpeed().Magnitude() > kMoveSoundSpeed)
            m_moveSounds->StartLoop();
        else
            m_moveSounds->StopLoop();
        // A move request of 0.8 plays at pitch 1.2, while 0.7 or less plays at 1.
        if (auto* source = m_moveSounds->Audio())
            source->SetPitch(m_movement->OldRequestMove() > kFastMoveRequest ? kFastMovePitch : 1.0f);
    }
    m_animController.SetGrounded(grounded);
    if (m_lable && game.Rules) {
        // Compared every frame, so a team change on either side shows at once. Until the local
        // player has an item the label keeps its last setting.
        ItemView* local = dynamic_cast<ItemView*>(game.Rules->LocalPlayer());
        if (local && local->BoundItem()) m_lable->SetIsEnemy(local->BoundItem()->Team() != m_item->Team());
    }
    UpdateMaterial();
}

// Unlike the late update, this step needs no view, so the movement keeps its fixed step while the
// view is missing.
void ForeignPlayer::FixedFrameUpdate() {
    if (Core::Game::Of(GetScene().Context()).IsEnd || !m_movement) return;
    m_movement->FixedUpdate();
}

void ForeignPlayer::FrameLateUpdate() {
    if (Core::Game::Of(GetScene().Context()).IsEnd || !View() || !m_movement) return;
    m_movement->LateUpdate();
}

void ForeignPlayer::UpdateMaterial() {
    auto& ctx = GetScene().Context();
    const float now = ctx.Clock().Time();
    auto* render = ctx.FindModule<Oradun::Engine::Render::RenderScene>();
    // The interval depends on the render quality level, taken as 0 when there is no render scene.
    if (now - m_oldLightmapsUpdateTime < LightmapTintInterval(render ? render->QualityLevel() : 0)) return;
    WeaponView* activeView = m_activeWeapon ? m_activeWeapon->View() : nullptr;
    TankView* view = View();
    auto* body = view && view->m_bodyRenderer
                     ? view->m_bodyRenderer->Object().GetComponent<Oradun::Engine::Render::Renderer>()
                     : nullptr;
    if (!activeView || !body || !body->Object().ActiveInHierarchy() || !body->Enabled()) return;
    // Stamped after the visibility checks, so a hidden robot is tried again each frame and tinted
    // soon after it appears. It is stamped before the ray, so a miss waits a full interval.
    m_oldLightmapsUpdateTime = now;
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    if (!physics) return;
    const auto hit =
        physics->World().Raycast(GetTransform().Position(), Vector3::Down(), kTintRayLength, m_lightMapMask);
    const auto sample = hit ? SampleLightmap(ctx, *hit) : std::nullopt;
    // With no ground within the ray's 2 units, as in a high jump, or no light map sample, the last
    // tint stays.
    if (!sample) return;
    ApplyLightmap(*body, *sample);
    for (auto* r : activeView->m_view)
        if (r) ApplyLightmap(*r, *sample);
    // The other weapons get the same sample as the body; the active view is skipped because it was
    // tinted just above.
    for (auto* c : WeaponControllers()) {
        auto* wc = dynamic_cast<WeaponController*>(c);
        WeaponView* wv = wc ? wc->View() : nullptr;
        if (!wv || wv == activeView) continue;
        for (auto* r : wv->m_view)
            if (r) ApplyLightmap(*r, *sample);
    }
}

}  // namespace LevelObjects
