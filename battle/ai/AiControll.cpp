/*
 * Drives AI units on the client. The shared base finds the owner, applies server state changes and
 * runs the frame update; AiSimplePlayer and AiTurret add their behaviour through hooks such as
 * OnStart and OnUpdate. The bot requests nav points and targets from the server and acts on what
 * OnAiChangeState brings. The turret picks its own target and fires while the local player owns
 * it, and otherwise only turns its tower. Start sets m_owner and m_controller, which can both stay
 * null, so later code checks them.
 */
#include "battle/ai/AiControll.h"

#include <cmath>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/ai/AiStates.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/views/TankView.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/AvatarItem.h"
#include "client/game/GameOperations.h"
#include "client/game/NetGame.h"
#include "database/StaticDb.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/AnimatorControllerReader.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/WireMath.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavQuery.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/IntField.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/events/BattleEvents.h"
#include "model/world/ItemPropertiesName.h"

namespace LevelObjects {

namespace {

using MMO::Client::Vantor::Item;
using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;
using EItemStates = MMO::Common::Events::EItemStates;

}  // namespace

AiControll::~AiControll() = default;

void AiControll::RegisterComponents(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    // The registered names differ from the members in places: "m_controller" fills
    // m_controllerName, an asset name that Start resolves, while the member m_controller holds the
    // running animator. In the same way the turret's "m_destroyEffect" fills m_destroyEffectName,
    // which OnDestroy loads.
    types.Register<AiSimplePlayer>(
        "AiSimplePlayer",
        {Field("m_controller", &AiSimplePlayer::m_controllerName),
         Field("m_attackRadius", &AiSimplePlayer::m_attackRadius),
         Oradun::Engine::IntField("m_targetRaycastMask", &AiSimplePlayer::m_targetRaycastMask)});
    types.Register<AiTurret>(
        "AiTurret",
        {Field("m_attackRadius", &AiTurret::m_attackRadius), Field("m_rotateSpeed", &AiTurret::m_rotateSpeed),
         Oradun::Engine::IntField("m_targetRaycastMask", &AiTurret::m_targetRaycastMask),
         Field("m_destroyEffect", &AiTurret::m_destroyEffectName)});
}

// ---- base -----------------------------------------------------------------------

float AiControll::Now() const {
    return GetScene().Context().Clock().Time();
}
float AiControll::DeltaTime() const {
    return GetScene().Context().Clock().DeltaTime();
}
bool AiControll::GameEnded() const {
    return Core::Game::Of(GetScene().Context()).IsEnd;
}

// The target is kept as a handle and looked up again on each call, so no view pointer is held
// between frames. Null means no target, an object the scene no longer finds, or one without an
// ItemView.
ItemView* AiControll::ActiveTarget() const {
    if (m_activeTarget.Empty()) return nullptr;
    Oradun::Engine::SceneObject* obj = GetScene().Find(m_activeTarget);
    return obj ? obj->GetComponent<ItemView>() : nullptr;
}

void AiControll::SetActiveTarget(ItemView* target) {
    m_activeTarget = target ? target->Object().Handle() : Oradun::Engine::ObjectHandle{};
}

// Null until Start has found the owner, and while the owner has no item bound; callers have to
// check.
Item* AiControll::OwnerItem() const {
    return m_owner ? m_owner->BoundItem().get() : nullptr;
}

TankView* AiControll::Visual() const {
    return m_owner ? m_owner->View() : nullptr;
}

WeaponController* AiControll::FirstWeapon() const {
    if (!m_owner) return nullptr;
    for (auto* c : m_owner->WeaponControllers())
        if (auto* w = dynamic_cast<WeaponController*>(c)) return w;
    return nullptr;
}

// Goes from the item to its user data, then to the scene object and its view. An item without user
// data or without an object in the scene gives null, so a known item need not have a view.
ItemView* AiControll::ViewOfItem(const Item& item) const {
    const Core::ItemUserData* link = Core::Game::Of(GetScene().Context()).UserDataOf(item);
    Oradun::Engine::SceneObject* obj = link ? GetScene().Find(link->m_vantorObject) : nullptr;
    return obj ? obj->GetComponent<ItemView>() : nullptr;
}

// The first slot that is set supplies the muzzle position; a visual with no such slot falls back
// to its own position. Only a missing visual gives no position.
std::optional<Vector3> AiControll::FirstSlotPosition() const {
    TankView* visual = Visual();
    if (!visual) return std::nullopt;
    for (const auto& slot : visual->m_weaponSlots)
        if (slot.m_slot) return ResourceManagment::ViewObject(*slot.m_slot).GetTransform().Position();
    return visual->GetTransform().Position();
}

// Casts a ray from the first weapon slot to a point kTargetAimHeight above the target's origin. A
// hit on any layer in mask before that point blocks the view, the target's own colliders included
// if their layer is in the mask.
bool AiControll::LineOfSight(const ItemView& target, uint32_t mask) const {
    const auto from = FirstSlotPosition();
    if (!from) return false;
    auto* physics = GetScene().Context().FindModule<Oradun::Physics::PhysicsScene>();
    // Without a physics scene nothing can block the view, so the target counts as visible.
    if (!physics) return true;
    const Vector3 to = target.GetTransform().Position() + Vector3{0.0f, kTargetAimHeight, 0.0f};
    const Vector3 d = to - *from;
    const float length = d.Magnitude();
    // Start and aim point coincide: this has to be caught before the division by length below.
    if (length <= 0.0f) return true;
    return !physics->World().Raycast(*from, d / length, length, Oradun::Physics::LayerMask(mask)).has_value();
}

// Returns the first avatar in the item map's order that fits, not the nearest one. lastTime
// belongs to the caller and limits how often the search runs; between searches the result is an
// empty Candidate, which callers read as nothing new.
AiControll::Candidate AiControll::FindTargetWhenDue(float& lastTime, float radius,
                                                    const std::function<bool(ItemView&)>& accept) const {
    const float now = Now();
    if (now - lastTime < kFindTargetPeriod) return {};
    // Stamped before the search, so one that finds nothing also waits a full period before the
    // next.
    lastTime = now;
    Item* self = OwnerItem();
    if (!self) return {};
    const auto& items = self->Game().Items();
    auto avatars = items.find(MMO::Common::Events::EItemType::Avatar);
    if (avatars == items.end()) return {};
    const Vector3 at = GetTransform().Position();
    for (const auto& [id, item] : avatars->second) {
        // State and distance are tested before accept, because accept ends in a ray cast and costs
        // more.
        if (!item || item.get() == self || item->State != EItemStates::Idle) continue;
        ItemView* view = ViewOfItem(*item);
        if (!view || Vector3::Distance(view->GetTransform().Position(), at) > radius) continue;
        if (accept(*view)) return {item.get(), view};
    }
    return {};
}

// Sends the unit's current position with the request, along with SvMessageId, the id of the last
// state change received. A null path sends no path at all, while an empty vector sends an empty
// list. False means there was no owner item or the operation returned null.
bool AiControll::SendRequest(EAiReqType type, const Vector3& target, int32_t targetItemId,
                             const std::vector<Vector3>* path) {
    Item* item = OwnerItem();
    if (!item) return false;
    std::vector<MMO::Common::Vec3> points;
    if (path) {
        points.reserve(path->size());
        for (const auto& p : *path) points.push_back(Oradun::Engine::ToWire(p));
    }
    return MMO::Client::Vantor::Operations::Cl2Sv_AiRequest::SendRequest(
               item->Game(), *item, Oradun::Engine::ToWire(GetTransform().Position()), type, SvMessageId,
               Oradun::Engine::ToWire(target), targetItemId, path ? &points : nullptr, nullptr) != nullptr;
}

void AiControll::Start() {
    m_owner = Object().GetComponentInParent<LevelObjects::ForeignPlayer>();
    if (m_owner) m_owner->SetAiControll(this);
    auto* anim = Object().GetComponent<Oradun::Engine::AnimatorComponent>();
    // A graph is loaded from m_controllerName only when the component has no animator yet, so one
    // that is already set wins.
    if (anim && !anim->GetAnimator() && !m_controllerName.empty()) {
        auto& ctx = GetScene().Context();
        if (auto text = ctx.Module<Oradun::Engine::AssetStore>().LoadText(m_controllerName))
            anim->SetController(Oradun::Engine::AnimatorControllerReader::Read(*text));
        else
            ctx.Log().LogError("AiControll: no state graph " + m_controllerName);
    }
    // Read after SetController so that a graph loaded just above is picked up.
    m_controller = anim ? anim->GetAnimator() : nullptr;
    // The bot's OnStart binds its states to m_controller, so it has to follow the line above.
    OnStart();
    if (auto* avatar = dynamic_cast<MMO::Client::Vantor::AvatarItem*>(OwnerItem()))
        m_aiSub = avatar->onAiChangeState.AddListener(
            [this](const MMO::Common::Events::Sv2Cl_AiChangeState& e) { OnAiChangeState(e); });
    // The view hands over only the tables that arrive once the AI is
    // registered: one that came before is applied now.
    if (Item* item = OwnerItem(); item && item->PropertyRevision >= 0) OnItemSetProperty();
}

// OnUpdate goes first because it may drop or change the target; the distance written to the graph
// then belongs to this frame's target. Without one the graph gets kNoTargetDistance.
void AiControll::Update() {
    OnUpdate();
    if (!m_controller) return;
    ItemView* target = ActiveTarget();
    m_controller->SetFloat(PORT_Distance2Target, target ? Vector3::Distance(GetTransform().Position(),
                                                                            target->GetTransform().Position())
                                                        : kNoTargetDistance);
}

// Applies the parts a server event carries; each is optional and several can come together. The
// nav point is handled before the path, because the bot clears its path on a new nav point and
// would otherwise lose one that came in the same event.
void AiControll::OnAiChangeState(const MMO::Common::Events::Sv2Cl_AiChangeState& event) {
    // Stored first, since OnNewNavPoint below may send a request that carries this id.
    SvMessageId = event.messageId;
    if (event.newNavPoint) {
        CurrentTargetPointId = event.newNavPoint->navPointId;
        // A nav point without a position sets SvTarget to the zero vector, and the hook still
        // runs.
        SvTarget = event.newNavPoint->navTargetPoint
                       ? Oradun::Engine::FromWire(*event.newNavPoint->navTargetPoint)
                       : Vector3{};
        // Called once SvTarget is set: the bot plans its path to that point here.
        OnNewNavPoint();
    }
    if (event.newPath) {
        std::vector<Vector3> path;
        if (event.newPath->path)
            for (const auto& p : *event.newPath->path) path.push_back(Oradun::Engine::FromWire(p));
        // An event without a point list hands over an empty path, which leaves the bot with none;
        // the graph's trigger is then not fired.
        OnNewPath(path);
        if (m_controller && !path.empty()) m_controller->SetTrigger(PORT_OnNextNavPoint);
    }
    if (event.newTarget) {
        // A negative id clears the target. An id with no item or no view leaves the present target
        // in place.
        if (event.newTarget->targetItemId < 0) {
            SetActiveTarget(nullptr);
        } else if (Item* self = OwnerItem()) {
            auto found = self->Game().TryGetItem(MMO::Common::Events::EItemType::Avatar,
                                                 event.newTarget->targetItemId);
            if (ItemView* view = found ? ViewOfItem(*found) : nullptr) SetActiveTarget(view);
        }
    }
    if (event.svPos) {
        const Vector3 sv = Oradun::Engine::FromWire(*event.svPos);
        // Small drift from the server's position is left alone; only a gap above
        // kServerPosTolerance moves the unit, and then in one jump.
        if (Vector3::Distance(GetTransform().Position(), sv) > kServerPosTolerance) {
            // The agent is the position's one writer while it drives the robot.
            auto* agent = m_owner ? m_owner->Object().GetComponent<Oradun::Engine::NavMeshAgent>() : nullptr;
            if (agent && agent->IsActiveAndEnabled() && agent->Agent())
                agent->Warp(sv);
            else if (m_owner)
                m_owner->GetTransform().SetPosition(sv);
        }
    }
}

// ---- bot ------------------------------------------------------------------------

void AiSimplePlayer::OnStart() {
    ForeignPlayer = Object().GetComponent<LevelObjects::ForeignPlayer>();
    // An agent that is already assigned is kept; the lookup only fills a gap.
    if (!m_navAgent) m_navAgent = Object().GetComponent<Oradun::Engine::NavMeshAgent>();
    if (m_controller)
        m_controller->BindBehaviours(
            [](const std::string& name) -> std::shared_ptr<Oradun::Engine::StateMachineBehaviour> {
                return MakeState(name);
            });
}

// Maps a behaviour name from the state graph to its class. Each call makes a new object, so two
// graph nodes with the same name don't share state; an unknown name gives null.
std::shared_ptr<Oradun::Engine::StateMachineBehaviour> AiSimplePlayer::MakeState(const std::string& name) {
    namespace S = AI::States;
    if (name == "Death") return std::make_shared<S::Death>();
    if (name == "Idle") return std::make_shared<S::Idle>();
    if (name == "MoveToTarget") return std::make_shared<S::MoveToTarget>();
    if (name == "Patrol") return std::make_shared<S::Patrol>();
    if (name == "SimpleAttack") return std::make_shared<S::SimpleAttack>();
    return nullptr;
}

// No value leaves the current NPC as it is, while a negative id removes its record.
void AiSimplePlayer::SetNpc(std::optional<int32_t> id) {
    if (!id) return;
    m_npcDbId = *id;
    // Reset before the lookup, so an id without a row doesn't keep the previous NPC's limits.
    m_npcRecord.reset();
    if (m_npcDbId < 0) return;
    const auto& db = MMO::DbProxy::StaticDb::Instance();
    if (!db.npc) return;
    if (const auto* row = db.npc->Find(m_npcDbId)) m_npcRecord = *row;
}

// Runs when the item's property table is there, either from the view or from Start if the table
// came first. It follows the item's state, sets the agent's speed and asks the server for a nav
// point.
void AiSimplePlayer::OnItemSetProperty() {
    Item* item = OwnerItem();
    if (!item) return;
    m_stateSub = item->StateChanged.AddListener([this](EItemStates state, EItemStates) {
        // Hide leaves the death flag as it was; Idle clears it and Death sets it.
        if (!m_controller || state == EItemStates::Hide) return;
        if (state == EItemStates::Idle) m_controller->SetBool(PORT_Death, false);
        if (state == EItemStates::Death) m_controller->SetBool(PORT_Death, true);
    });
    if (m_navAgent && m_owner) m_navAgent->SetSpeed(m_owner->MoveSpeed * kAgentSpeedMult);
    SendRequest(EAiReqType::eNEED_NEXT_NAV_POINT);
    if (item->Property().ContainsKey("npcid")) SetNpc(item->IntProperty("npcid"));
}

void AiSimplePlayer::OnItemPropertyChanged(const std::string& strName,
                                           const MMO::Common::PropertyValue& value) {
    if (strName == "npcid") SetNpc(Item::AsInt(value));
}

bool AiSimplePlayer::RequestLoock(const Vector3& point) {
    m_lookPoint = point;
    return true;
}

// Plans the path on the client from the unit's position to SvTarget and sends its corners to the
// server. The result isn't stored in m_path: the bot gets its path through OnNewPath when the
// server sends one.
void AiSimplePlayer::OnNewNavPoint() {
    // Dropped before the early return, so the old path is gone even when no new one can be
    // planned.
    m_path.clear();
    auto* nav = GetScene().Context().FindModule<Oradun::Engine::NavScene>();
    if (!nav || !nav->Mesh()) return;
    // Uses the agent's own area mask so the path keeps to areas it may enter; without a live agent
    // all areas count.
    const uint32_t mask =
        m_navAgent && m_navAgent->Agent() ? m_navAgent->Agent()->AreaMask() : Oradun::Engine::kNavAllAreas;
    Oradun::Engine::NavQuery query(nav->Mesh());
    const Oradun::Engine::NavPath found = query.FindPath(GetTransform().Position(), SvTarget, mask);
    // When no path is found nothing is sent, and m_path stays empty.
    if (found.Found()) SendRequest(EAiReqType::eSET_PATH, {}, -1, &found.corners);
}

void AiSimplePlayer::OnNewPath(const std::vector<Vector3>& path) {
    ClearPath();
    m_path.assign(path.begin(), path.end());
}

void AiSimplePlayer::OnUpdate() {
    if (GameEnded()) return;
    ItemView* target = ActiveTarget();
    if (!IsValidTarget(target)) {
        // Reports the loss with id -1. It is sent just when there was a target to lose, so frames
        // without one send nothing.
        if (target) SendRequest(EAiReqType::eNEW_TARGET, {}, -1);
        SetActiveTarget(nullptr);
        FindNewTarget();
    }
    // Set after the check above, so the graph sees a lost target in the same frame.
    if (m_controller) m_controller->SetBool(PORT_HaveTarget, ActiveTarget() != nullptr);
}

void AiSimplePlayer::FindNewTarget() {
    // The bot only proposes a target; its active target changes when the server's newTarget
    // arrives in OnAiChangeState.
    const Candidate c = FindTargetWhenDue(m_oldFindTargetTime, m_attackRadius,
                                          [this](ItemView& view) { return IsValidTarget(&view); });
    if (c.item) SendRequest(EAiReqType::eNEW_TARGET, {}, c.item->Id());
}

// Used both for new candidates and, on each update, for the target already held, so the radius is
// tested here again although the search has done it. The ray cast comes last because it is the
// costliest test.
bool AiSimplePlayer::IsValidTarget(const ItemView* target) const {
    if (!target || !target->BoundItem()) return false;
    const Item& item = *target->BoundItem();
    Item* self = OwnerItem();
    if (!self || item.Team() == self->Team() || item.State != EItemStates::Idle) return false;
    // Spares weak players: with min_player_hp 100, a target with 80 hp is refused and one with
    // exactly 100 is accepted. It applies to targets without an AI type, and a target with no "hp"
    // property passes.
    if (item.AiType() == MMO::Common::Events::EAiType::None && m_npcRecord && m_npcRecord->min_player_hp) {
        const auto hp = item.IntProperty("hp");
        if (hp && *hp < m_npcRecord->min_player_hp->Value()) return false;
    }
    if (Vector3::Distance(target->GetTransform().Position(), GetTransform().Position()) > m_attackRadius)
        return false;
    return LineOfSight(*target, m_targetRaycastMask);
}

// ---- turret ---------------------------------------------------------------------

bool AiTurret::RequestLoock(const Vector3& point) {
    // OnUpdate turns the tower towards this point over the following frames; a locally controlled
    // turret with a target overwrites it.
    m_oldTargetPos = point;
    return true;
}

void AiTurret::OnItemSetProperty() {
    Item* item = OwnerItem();
    if (!item) return;
    auto& ctx = GetScene().Context();
    GameRules* rules = Core::Game::Of(ctx).Rules;
    auto* local = rules ? rules->LocalPlayer() : nullptr;
    const auto owner = item->IntProperty(MMO::Common::World::ItemPropertiesName::AiOwnerId);
    // The turret is ours when its AiOwnerId equals the id of the local player's item; if either is
    // missing it counts as not ours.
    const bool mine = local && local->BoundItem() && owner && local->BoundItem()->Id() == *owner;
    // Both the turret's flag and the item's are compared, so the weapons are told when either is
    // out of step, and not on every property table.
    if (mine != LocalControlled || mine != item->IsMine()) {
        LocalControlled = mine;
        item->IsMine(mine);
        OnOwnershipChanged();
    }
    // Before the initial look, which is measured from the tower if there is one.
    TakeBones();
    if (const auto* look = item->Property().Find("initlook"))
        if (const auto* v = std::get_if<MMO::Common::Vec3>(look)) {
            // "initlook" is an offset direction, not a place; scaled and added to the tower's
            // position, it becomes the world point that RequestLoock expects.
            const Vector3 from = m_tower ? m_tower->Position() : GetTransform().Position();
            RequestLoock(from + Oradun::Engine::FromWire(*v) * kInitLookDistance);
        }
}

void AiTurret::OnOwnershipChanged() {
    if (!m_owner) return;
    WeaponController* first = FirstWeapon();
    bool firstDone = false;
    for (auto* c : m_owner->WeaponControllers())
        if (auto* w = dynamic_cast<WeaponController*>(c)) {
            w->OnOwnerChanged();
            firstDone = firstDone || w == first;
        }
    if (first && !firstDone) first->OnOwnerChanged();
}

void AiTurret::TurnTower() {
    if (!m_tower) return;
    // The stored point lies at the target's origin, so the aim height is added here, as in the
    // line-of-sight test.
    const Vector3 dir = m_oldTargetPos + Vector3{0.0f, kTargetAimHeight, 0.0f} - m_tower->Position();
    // A zero vector has no direction to look along.
    if (dir.SqrMagnitude() <= 0.0f) return;
    // The step is limited by frame time: with m_rotateSpeed 90 and a frame of 0.02 s, the tower
    // turns by at most 1.8 in this frame.
    m_tower->SetRotation(Quaternion::RotateTowards(m_tower->Rotation(), Quaternion::LookRotation(dir),
                                                   m_rotateSpeed * DeltaTime()));
}

// The first aim bone becomes the tower and the second body view the part that spins while firing.
// Without a visual the old values stay; a visual without these parts sets them to null.
void AiTurret::TakeBones() {
    TankView* visual = Visual();
    if (!visual) return;
    m_tower = visual->m_aimBones.empty() ? nullptr : visual->m_aimBones[0];
    m_animation = visual->m_bodyView.size() > 1 ? visual->m_bodyView[1] : nullptr;
}

// Without local control only the tower turns, towards the last point requested. With it, each
// frame checks the target, reports the look point, turns, and then starts or ends fire.
void AiTurret::OnUpdate() {
    // A visual that loads after the properties brings the bones later.
    if (!m_tower) TakeBones();
    if (GameEnded() || !m_tower) return;
    if (!LocalControlled) {
        TurnTower();
        return;
    }
    ItemView* target = ActiveTarget();
    if (!IsValidTarget(target)) {
        SetActiveTarget(nullptr);
        FindNewTarget();
        // Read again because FindNewTarget sets the target directly, so the turret can act on it
        // in this same frame.
        target = ActiveTarget();
    }
    if (target) {
        // Kept after the target is lost, so the tower goes on facing the place where it was last
        // seen.
        m_oldTargetPos = target->GetTransform().Position();
        const float now = Now();
        // Limits look reports to one per kLookReportPeriod, though the tower follows the target
        // each frame.
        if (now - m_oldSendTargetPosTime > kLookReportPeriod) {
            m_oldSendTargetPosTime = now;
            SendRequest(EAiReqType::eLOOK_AT, m_oldTargetPos);
        }
    }
    TurnTower();
    WeaponController* weapon = FirstWeapon();
    if (!weapon) return;
    Oradun::Engine::Transform* spawn = weapon->BulletSpawnPoint();
    if (target && spawn) {
        const Vector3 aim = m_oldTargetPos + Vector3{0.0f, kTargetAimHeight, 0.0f};
        const Vector3 v = aim - spawn->Position();
        // Fires only once the muzzle points within kFireAngle of the aim point, so a tower still
        // turning holds its fire.
        if (Vector3::Angle(spawn->Forward(), v) < kFireAngle) {
            // The ray point lies along the muzzle's present direction at the target's distance:
            // for an aim point 20 units away, 20 units straight ahead. It is taken before the next
            // line turns the muzzle exactly onto the target.
            weapon->SetRayTargetPoint(spawn->Position() + spawn->Forward() * v.Magnitude(), false);
            spawn->SetRotation(Quaternion::LookRotation(v));
            weapon->BeginFire();
            if (m_animation)
                m_animation->SetLocalRotation(m_animation->LocalRotation() *
                                              Quaternion::AngleAxis(Now() * kBarrelSpin, Vector3::Forward()));
            return;
        }
    }
    // Reached with no target, no spawn point or too wide an angle. It runs on each such frame, so
    // EndFire is also called when no fire was going on.
    weapon->EndFire(false);
}

void AiTurret::FindNewTarget() {
    // Layer and type are tested only in this search; a target set by a server event has to pass
    // just IsValidTarget.
    const Candidate c = FindTargetWhenDue(m_oldFindTargetTime, m_attackRadius, [this](ItemView& view) {
        return view.Object().Layer() == kOtherPlayerLayer &&
               dynamic_cast<LevelObjects::ForeignPlayer*>(&view) && IsValidTarget(&view);
    });
    // Unlike the bot, the turret takes its target at once and sends no request for it.
    if (c.view) SetActiveTarget(c.view);
}

// The bot's rules without the hp limit: another team, Idle state, within the radius and in clear
// view.
bool AiTurret::IsValidTarget(const ItemView* target) const {
    if (!target || !target->BoundItem()) return false;
    const Item& item = *target->BoundItem();
    Item* self = OwnerItem();
    if (!self || item.Team() == self->Team() || item.State != EItemStates::Idle) return false;
    if (Vector3::Distance(target->GetTransform().Position(), GetTransform().Position()) > m_attackRadius)
        return false;
    return LineOfSight(*target, m_targetRaycastMask);
}

void AiTurret::OnDestroy() {
    auto& scene = GetScene();
    // The effect template is loaded on first need; an empty name or a failed load means no effect.
    if (!m_destroyEffect && !m_destroyEffectName.empty())
        m_destroyEffect =
            scene.Context().Module<Oradun::Engine::AssetStore>().LoadTemplate(m_destroyEffectName);
    if (!m_destroyEffect) return;
    Oradun::Engine::InstantiateParams params;
    params.position = GetTransform().Position();
    params.rotation = Quaternion::Identity();
    // The effect is a scene object of its own, so it outlives the turret and is removed after
    // kDestroyEffectLife.
    if (Oradun::Engine::SceneObject* fx = Oradun::Engine::Instantiate(scene, *m_destroyEffect, params))
        scene.Destroy(fx->Handle(), kDestroyEffectLife);
}

}  // namespace LevelObjects
