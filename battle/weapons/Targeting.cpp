/*
 * Decides where weapons aim: it finds and holds lock targets, gives shot directions and spreads
 * bullets around a recoil pattern. The two lock modules share one search and the states FIND,
 * TARGETING and TARGET_LOCKED; their OnUpdate moves between these, and their AngleTo accepts and
 * ranks candidates for the search. A target is kept as a scene handle and looked up again on each
 * use, so a view that is gone reads as null. Scatter works apart from this: shots advance its
 * pattern, and Step lets the pattern fall back and eases the random error.
 */
#include "battle/weapons/Targeting.h"

#include <cmath>
#include <sstream>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/camera/Camera3d.h"
#include "battle/movement/VehicleMovement.h"
#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/Item.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/IntField.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace LevelObjects {

using Oradun::Engine::Transform;
using Oradun::Engine::Vector2;
using Oradun::Engine::Vector3;
using EItemStates = MMO::Common::Events::EItemStates;

namespace {

// Dropping the height makes an angle between two flattened vectors purely horizontal.
Vector3 Flat(Vector3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

// ---- base ---------------------------------------------------------------------

Transform* TargeringModule::Base() const {
    // Ranges and angles are measured from the weapon while there is one, otherwise from the
    // module's own object.
    if (m_weapon) return &m_weapon->GetTransform();
    return &GetTransform();
}

float TargeringModule::Now() const {
    return GetScene().Context().Clock().Time();
}

// Uses the position of the weapon's owner, not of the weapon. Without a weapon or an owner there
// is no point to offer, and the caller has to cope with nullopt.
std::optional<Vector3> MinePlaceTargeting::GetBulletSpawnPoint() const {
    if (!m_weapon || !m_weapon->Owner) return std::nullopt;
    return m_weapon->Owner->GetTransform().Position();
}

// ---- the lock modules -----------------------------------------------------------

ItemView* LockTargeting::Target() const {
    if (m_target.Empty()) return nullptr;
    Oradun::Engine::SceneObject* obj = GetScene().Find(m_target);
    return obj ? obj->GetComponent<ItemView>() : nullptr;
}

// Accepts null and unbound views, so callers can pass the result of Target() unchecked. Any state
// other than Idle ends a lock.
bool LockTargeting::Alive(ItemView* target) const {
    return target && target->BoundItem() && target->BoundItem()->State == EItemStates::Idle;
}

float LockTargeting::DistanceTo(ItemView& target) const {
    return Vector3::Distance(target.GetTransform().Position(), Base()->Position());
}

// Picks the enemy with the smallest angle among the bodies that the sphere query returns. "Enemy"
// means a team other than the local player's, so nothing is found before a local player with a
// bound item exists. A robot with several colliders is just tested several times.
ItemView* LockTargeting::FindTarget() const {
    auto& ctx = GetScene().Context();
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    GameRules* rules = Core::Game::Of(ctx).Rules;
    auto* local = rules ? rules->LocalPlayer() : nullptr;
    if (!physics || !local || !local->BoundItem() || m_distance <= 0.0f) return nullptr;
    const int32_t ownTeam = local->BoundItem()->Team();
    const Vector3 at = Base()->Position();
    ItemView* best = nullptr;
    float bestAngle = kNoAngle;
    for (Oradun::Physics::ColliderId id : physics->World().OverlapSphere(at, m_distance, m_layerMask)) {
        Oradun::Physics::Collider* c = physics->FindCollider(id);
        // Colliders without a rigidbody, or whose body carries no item view, end up as null here
        // and are rejected by Alive.
        Oradun::Physics::Rigidbody* body = c ? c->AttachedRigidbody() : nullptr;
        ItemView* view = body ? body->Object().GetComponent<ItemView>() : nullptr;
        if (!Alive(view) || view->BoundItem()->Team() == ownTeam) continue;
        const Vector3 pos = view->GetTransform().Position();
        if (Vector3::Distance(pos, at) < m_minDist) continue;
        const auto angle = AngleTo(pos);
        if (!angle) continue;
        // An equal angle later in the query's order wins.
        if (*angle <= bestAngle) {
            bestAngle = *angle;
            best = view;
        }
    }
    return best;
}

// The timer is set before the search, so a search that finds nothing also waits out kFindInterval;
// the overlap query thus doesn't run on each frame. A hit stores the handle and restarts the
// targeting time, which puts the progress back to 0.
void LockTargeting::SearchWhenDue(float now) {
    if (m_state != EState::FIND || now - m_oldFindTargetTime < kFindInterval) return;
    m_oldFindTargetTime = now;
    if (ItemView* found = FindTarget()) {
        m_target = found->Object().Handle();
        m_state = EState::TARGETING;
        m_startTargetingTime = now;
    }
}

// A cone around the weapon's forward axis with m_angle as its half-angle. With m_angle at 20,
// targets at 5 and 15 degrees both qualify and the one at 5 wins, while one at 25 gives nullopt.
std::optional<float> SelfTargetMissile::AngleTo(const Vector3& targetPos) const {
    const float angle = Vector3::Angle(Base()->Forward(), targetPos - Base()->Position());
    if (angle > m_angle) return std::nullopt;
    return angle;
}

// Not capped: 1.5 s into a targeting time of 2 s gives 0.75, and after 2 s the value rises past 1.
// It counts from the last target found, so it means something only once there has been one.
float SelfTargetMissile::GetProgress() const {
    return (Now() - m_startTargetingTime) / m_targetingTime;
}

void SelfTargetMissile::OnUpdate() {
    SearchWhenDue(Now());
    // Read after the search, so a target found in this update is checked at once.
    ItemView* target = Target();
    if (m_state == EState::TARGETING) {
        if (!Alive(target) || DistanceTo(*target) > m_distance ||
            Vector3::Angle(Base()->Forward(), target->GetTransform().Position() - Base()->Position()) >
                m_angle) {
            m_state = EState::FIND;
            return;
        }
        if (GetProgress() > 1.0f) m_state = EState::TARGET_LOCKED;
        return;
    }
    // Death or leaving the distance band starts a new search, but leaving the cone only drops to
    // TARGETING, with the handle and the start time kept. If the target is back in the cone by the
    // next update, the progress is still above 1 and it locks again at once; otherwise that update
    // goes to FIND.
    if (m_state == EState::TARGET_LOCKED) {
        if (!Alive(target) || DistanceTo(*target) > m_distance || DistanceTo(*target) < m_minDist) {
            m_state = EState::FIND;
            return;
        }
        if (Vector3::Angle(Base()->Forward(), target->GetTransform().Position() - Base()->Position()) >
            m_angle)
            m_state = EState::TARGETING;
    }
}

// Height decides whether a target is accepted but not how it ranks: candidates are compared by
// horizontal angle alone.
std::optional<float> UpTowerTargeting::AngleTo(const Vector3& targetPos) const {
    if (!InCone(targetPos)) return std::nullopt;
    return Vector3::Angle(Flat(Base()->Forward()), Flat(targetPos - Base()->Position()));
}

// The vertical figure is the full angle minus the horizontal one, not the elevation itself. With a
// level weapon, a target 30 degrees up straight ahead gives v = 30; at h = 40 the full angle is
// about 48, so v is only about 8.
bool UpTowerTargeting::InCone(const Vector3& targetPos) const {
    const Vector3 to = targetPos - Base()->Position();
    const float h = Vector3::Angle(Flat(Base()->Forward()), Flat(to));
    const float v = std::abs(Vector3::Angle(Base()->Forward(), to) - h);
    return h <= m_angleH && v <= m_angleV;
}

// Gives nothing before the lock is complete, so GetForwardDir keeps the default direction while
// the module is still targeting.
ItemView* UpTowerTargeting::GetTarget() const {
    return m_state == EState::TARGET_LOCKED ? Target() : nullptr;
}

void UpTowerTargeting::OnUpdate() {
    SearchWhenDue(Now());
    ItemView* target = Target();
    if (m_state == EState::TARGETING) {
        if (!Alive(target) || DistanceTo(*target) > m_distance ||
            !InCone(target->GetTransform().Position())) {
            m_state = EState::FIND;
            return;
        }
        // There is no targeting time here: the state runs on into the next block in the same
        // update, where the minimum distance is tested too.
        m_state = EState::TARGET_LOCKED;
    }
    if (m_state == EState::TARGET_LOCKED) {
        if (Alive(target) && DistanceTo(*target) >= m_minDist && DistanceTo(*target) <= m_distance) {
            if (!InCone(target->GetTransform().Position())) m_state = EState::TARGETING;
        } else {
            m_state = EState::FIND;
        }
    }
}

// The result isn't normalised; its length is the distance from the spawn point to the target. The
// effect bone is preferred to the view's origin, which serves when there is no robot view or bone.
Vector3 UpTowerTargeting::GetForwardDir(const Vector3& spawnPoint, const Vector3& defaultVal) const {
    ItemView* target = GetTarget();
    if (!target) return defaultVal;
    TankView* robot = target->View();
    const Transform* bone = robot && robot->m_effectBone ? robot->m_effectBone : &target->GetTransform();
    return bone->Position() - spawnPoint;
}

// ---- sniper ----------------------------------------------------------------------

void SniperTargeting::Init(WeaponController& weapon) {
    // Starting the clock at the current time puts the first check a full interval away.
    TargeringModule::Init(weapon);
    m_oldCheckWeaponTime = Now();
    m_timeAccum = 0.0f;
}

// Counts in fixed steps of kCheckInterval, not in real elapsed time, so three checks in
// auto-attack mode give three intervals. A check outside that mode sets the sum to zero; while the
// weapon isn't equipped, the sum stands still.
void SniperTargeting::OnUpdate() {
    if (!m_weapon || !m_weapon->IsEquipped) return;
    const float now = Now();
    if (now - m_oldCheckWeaponTime <= kCheckInterval) return;
    m_oldCheckWeaponTime = now;
    m_timeAccum = m_weapon->IsInAutoAttackMode ? m_timeAccum + kCheckInterval : 0.0f;
}

// ---- scatter ------------------------------------------------------------------------

std::optional<std::vector<Vector2>> ScatterController::ParsePoints(const std::string& text) {
    std::vector<Vector2> out;
    std::stringstream in(text);
    std::string pair;
    while (std::getline(in, pair, ',')) {
        const auto colon = pair.find(':');
        if (colon == std::string::npos) return std::nullopt;
        try {
            size_t used = 0;
            const float x = std::stof(pair.substr(0, colon), &used);
            const float y = std::stof(pair.substr(colon + 1), &used);
            // std::stof accepts "nan" and "inf" without throwing, so they need a test of their
            // own.
            if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
            out.push_back({x, y});
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return out;
}

void ScatterController::Awake() {
    if (m_pointsText.empty()) return;
    if (auto parsed = ParsePoints(m_pointsText))
        m_points = std::move(*parsed);
    else
        GetScene().Context().Log().LogWarning("ScatterController: bad pattern, none used");
}

// Gives -1 for an empty pattern. Otherwise it also writes the clamped value back, so shots past
// the end repeat the last point (with 5 points, 5 becomes 4) and the fall back in Step starts from
// that point.
int ScatterController::ClampedIndex() {
    if (m_points.empty()) return -1;
    if (m_currPointsProgress > int(m_points.size()) - 1) m_currPointsProgress = int(m_points.size()) - 1;
    return m_currPointsProgress;
}

// The point is read before the progress moves on, so the first shot of a fresh pattern uses index
// 0. With the point (4, 8) and m_pointsZ at 2, the camera gets (2, 4) and the shot (0.5, 1) plus
// the random error. A zero m_pointsZ turns the pattern off and leaves the random part.
Vector2 ScatterController::GetNextBulletScatter(bool increaseProgress, bool isLocalPlayer) {
    auto& ctx = GetScene().Context();
    const int i = ClampedIndex();
    const Vector2 p = i >= 0 ? m_points[size_t(i)] : Vector2::Zero();
    // This may go one past the end; the next ClampedIndex call pulls it back.
    if (increaseProgress && i >= 0) m_currPointsProgress = i + 1;
    m_oldFireTime = ctx.Clock().Time();
    const Vector2 q = m_pointsZ != 0.0f ? p / m_pointsZ : Vector2::Zero();
    if (isLocalPlayer)
        if (auto* cams = ctx.FindModule<ActiveCameras>())
            if (Camera3d* cam = cams->ActiveCamera3D(ctx)) {
                cam->Recoil = q;
                cam->RecoilZ = m_cameraRecoil * 0.25f;
            }
    m_curPoint = q / 4.0f + GetRandomScatter();
    return m_curPoint;
}

// Looks at the pattern without advancing it. The scale differs from a shot's: the point (4, 8)
// with m_pointsZ at 2 gives (4, 8), eight times the pattern part of the bullet scatter.
Vector2 ScatterController::GetCurrPoint() {
    const int i = ClampedIndex();
    if (i < 0 || m_pointsZ == 0.0f) return Vector2::Zero();
    return m_points[size_t(i)] / m_pointsZ * 2.0f;
}

// The mean of six draws gathers around zero but still stays within the error on each axis. A zero
// error returns early and uses up no random numbers.
Vector2 ScatterController::GetRandomScatter() {
    const float e = m_currentRandomError;
    if (e == 0.0f) return Vector2::Zero();
    auto& rand = GetScene().Context().Rand();
    float x = 0.0f, y = 0.0f;
    for (int k = 0; k < 6; ++k) x += rand.Range(-e, e);
    for (int k = 0; k < 6; ++k) y += rand.Range(-e, e);
    return {x / 6.0f, y / 6.0f};
}

void ScatterController::Update() {
    Step(GetScene().Context().Clock().DeltaTime());
}

void ScatterController::Step(float deltaTime) {
    const float now = GetScene().Context().Clock().Time();
    // Once firing stops, the pattern goes back one point at a time: with a return time of 0.1 s,
    // index 3 needs three such steps to reach 0. The timer isn't touched here during fire, so the
    // first step back can come on the first update afterwards.
    if (!m_inFire && now - m_oldPointsDegrassTime > m_pointsProgressReturnTime) {
        if (m_currPointsProgress > 0) --m_currPointsProgress;
        m_oldPointsDegrassTime = now;
    }
    float speed = 0.0f;
    // Without an owner, or with a controller that isn't a BaseVehicleMovement, the speed stays 0
    // and the weapon counts as standing still.
    if (Owner && Owner->Owner)
        if (auto* move = dynamic_cast<BaseVehicleMovement*>(Owner->Owner->MovementCtrl()))
            speed = move->CurrSpeed().Magnitude();
    const float target = speed < 0.1f ? m_randomErrorNotAIM : m_moveRandomError;
    // Closes a share of the remaining gap on each update, a tenth of it at 0.02 s, so the error
    // changes smoothly when the robot starts or stops.
    m_currentRandomError = Oradun::Engine::Mathf::Lerp(m_currentRandomError, target, 5.0f * deltaTime);
}

// The strings are the keys that templates use. "m_points" fills m_pointsText, the raw text that
// Awake parses into m_points, and the layer masks go through IntField.
void RegisterTargeting(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<MinePlaceTargeting>("MinePlaceTargeting");
    types.Register<SelfTargetMissile>(
        "SelfTargetMissile",
        {Field("m_targetingTime", &SelfTargetMissile::m_targetingTime),
         Field("m_distance", &SelfTargetMissile::m_distance), Field("m_angle", &SelfTargetMissile::m_angle),
         Field("m_minDist", &SelfTargetMissile::m_minDist),
         Oradun::Engine::IntField("m_layerMask", &SelfTargetMissile::m_layerMask)});
    types.Register<SniperTargeting>("SniperTargeting", {Field("m_delayTime", &SniperTargeting::m_delayTime),
                                                        Field("m_changeViewModeOnCooldown",
                                                              &SniperTargeting::m_changeViewModeOnCooldown)});
    types.Register<UpTowerTargeting>(
        "UpTowerTargeting",
        {Field("m_distance", &UpTowerTargeting::m_distance), Field("m_angleH", &UpTowerTargeting::m_angleH),
         Field("m_angleV", &UpTowerTargeting::m_angleV), Field("m_minDist", &UpTowerTargeting::m_minDist),
         Oradun::Engine::IntField("m_layerMask", &UpTowerTargeting::m_layerMask)});
    types.Register<ScatterController>(
        "ScatterController",
        {Field("m_pointsProgressReturnTime", &ScatterController::m_pointsProgressReturnTime),
         Field("m_move2IdleTime", &ScatterController::m_move2IdleTime),
         Field("m_randomError", &ScatterController::m_randomError),
         Field("m_randomErrorNotAIM", &ScatterController::m_randomErrorNotAIM),
         Field("m_moveRandomError", &ScatterController::m_moveRandomError),
         Field("m_cameraRecoil", &ScatterController::m_cameraRecoil),
         Field("m_pointsZ", &ScatterController::m_pointsZ),
         Field("m_points", &ScatterController::m_pointsText)});
}

}  // namespace LevelObjects
