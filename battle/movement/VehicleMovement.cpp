/*
 * Turns movement requests or server steps into motion of a robot's view, frame by frame. Callers
 * store a wanted speed, heading and look point; the base Update then measures how far the body is
 * off its heading, turns the body, turns the tower and moves. The local robot reports through its
 * item first and then walks with collision, while remote robots replace that motion with a queue
 * of timed steps. Bots play the same queue only while no navigation agent drives them. The stored
 * requests, m_serverMoveDir and m_currSpeed are shared between these stages, so their order
 * matters.
 */
#include "battle/movement/VehicleMovement.h"

#include <algorithm>
#include <cmath>

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/movement/RoboIK.h"
#include "battle/views/TankView.h"
#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "engine/core/EngineContext.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/events/ItemEvents.h"

namespace LevelObjects {

using Oradun::Engine::Quaternion;
using Oradun::Engine::Vector3;
using EItemStates = MMO::Common::Events::EItemStates;

namespace {

Vector3 ToVector(const MMO::Common::Vec3& v) {
    return {v.x, v.y, v.z};
}
MMO::Common::Vec3 ToVec(const Vector3& v) {
    return {v.x, v.y, v.z};
}

Vector3 Horizontal(Vector3 v) {
    v.y = 0.0f;
    return v;
}

}  // namespace

// Clears the network stop and starts the tower from the view's present rotation, so UpdateTower
// turns on from there and not from identity. Stored requests, revisions and the fall time survive
// a second call.
void BaseVehicleMovement::Init(ItemView* itemView, Oradun::Physics::CharacterController* controller) {
    m_itemView = itemView;
    m_characterController = controller;
    m_isCanMove = true;
    m_networkProblems = false;
    if (auto* t = ViewTransform()) m_currTowerRotation = t->Rotation();
}

// The comparison is with the last accepted value, so slow drift still gets through once it adds up
// to more than 0.01. From 0.50, a call with 0.505 is ignored, while 0.52 is stored and raises the
// revision.
void BaseVehicleMovement::RequestMove(float normSpeed) {
    if (std::fabs(normSpeed - m_requestMove) <= 0.01f) return;
    m_requestMove = normSpeed;
    ++m_requestRevisionId;
}

// 0.002 rad is about 0.11 degrees. The difference is not wrapped, so crossing from just under pi
// to just over -pi counts as a large change and is stored.
void BaseVehicleMovement::RequestRotate(float normSpeed) {
    if (std::fabs(normSpeed - m_requestRotate) <= 0.002f) return;
    m_requestRotate = normSpeed;
    ++m_requestRevisionId;
}

// Points within 0.1 of the accepted one are dropped, which keeps the revision still;
// UpdateRequests compares that revision to decide whether a look is worth sending early.
void BaseVehicleMovement::RequestLoock(const Vector3& point) {
    if (Vector3::Distance(point, m_requestLook) <= 0.1f) return;
    m_requestLook = point;
    ++m_requestLoockRevisionId;
}

// The upward speed starts here at once and CalcMotion spends it, while the flag waits for
// UpdateRequests to report the jump. The strict ground test means that a stair contact alone does
// not allow a jump.
bool BaseVehicleMovement::RequestJump() {
    if (!ControllerGrounded()) return false;
    m_requestJump = true;
    m_jumpSpeed = JUMP_POWER;
    return true;
}

void BaseVehicleMovement::SetServerRotateTarget(float rotate) {
    m_serverMoveDir = {std::sin(rotate), 0.0f, std::cos(rotate)};
}

// The contact stays stored until the next one replaces it, so CalcMotion uses it only while the
// robot is grounded.
void BaseVehicleMovement::OnControllerColliderHit(const ControllerContact& contact) {
    m_currContactPoint = contact;
    if (contact.layer == kStairLayer) m_stayOnStair = true;
}

// The lenient test: a stair contact counts as ground, and so does having no controller, which
// keeps a robot without one from falling. ControllerGrounded answers false in both of those cases.
bool BaseVehicleMovement::IsGrounded() const {
    return !m_characterController || m_characterController->IsGrounded() || m_stayOnStair;
}

bool BaseVehicleMovement::ControllerGrounded() const {
    return m_characterController && m_characterController->IsGrounded();
}

// This and the next three accessors give null until Init has supplied an item view, so callers
// check the result before use.
Oradun::Engine::EngineContext* BaseVehicleMovement::Context() const {
    return m_itemView ? &m_itemView->GetScene().Context() : nullptr;
}

Oradun::Engine::Transform* BaseVehicleMovement::ViewTransform() const {
    return m_itemView ? &m_itemView->GetTransform() : nullptr;
}

TankView* BaseVehicleMovement::ModelView() const {
    return m_itemView ? m_itemView->View() : nullptr;
}

MMO::Client::Vantor::Item* BaseVehicleMovement::BoundItem() const {
    return m_itemView ? m_itemView->BoundItem().get() : nullptr;
}

// Not the opposite of IsIdle: a hidden item, or no item at all, makes both false.
bool BaseVehicleMovement::IsDead() const {
    auto* item = BoundItem();
    return item && item->State == EItemStates::Death;
}

bool BaseVehicleMovement::IsIdle() const {
    auto* item = BoundItem();
    return item && item->State == EItemStates::Idle;
}

// Without a context, time and frame length are zero, so time-scaled motion comes out as no motion.
float BaseVehicleMovement::Time() const {
    auto* ctx = Context();
    return ctx ? ctx->Clock().Time() : 0.0f;
}

float BaseVehicleMovement::DeltaTime() const {
    auto* ctx = Context();
    return ctx ? ctx->Clock().DeltaTime() : 0.0f;
}

Vector3 BaseVehicleMovement::Gravity() const {
    auto* ctx = Context();
    auto* physics = ctx ? ctx->FindModule<Oradun::Physics::PhysicsScene>() : nullptr;
    return physics ? physics->World().Gravity() : Vector3{0.0f, -9.81f, 0.0f};
}

void BaseVehicleMovement::Update() {
    auto* t = ViewTransform();
    if (!t || IsDead()) return;
    // Scaled by the requested speed, so a robot that asks for no motion has angle 0 and one at 0.5
    // that is 90 degrees off gets 45. It is taken before the body turns, and TurnGate reads it
    // later in the same frame.
    m_body2MoveAngle = m_requestMove * Vector3::SignedAngle(t->Forward(), m_serverMoveDir, Vector3::Up());
    UpdateRotate();
    UpdateTower();
    UpdateMove();
    // With a controller, its measured velocity replaces whatever UpdateMove left here, so a robot
    // blocked by a wall does not report its wanted speed.
    if (m_characterController) m_currSpeed = m_characterController->Velocity();
}

// Below the threshold the body keeps its facing, so a standing robot aims with its tower alone.
// UpdateMove has to come after this, as the local robot walks along the turned forward axis.
void BaseVehicleMovement::UpdateRotate() {
    auto* t = ViewTransform();
    auto* model = ModelView();
    if (!t || !model || m_requestMove <= 0.03f) return;
    const Quaternion target = Quaternion::LookRotation(m_serverMoveDir);
    // The turn rate grows with MoveSpeed: at 10 it equals m_bodyRotationSpeed, at 5 it is half of
    // that.
    const float step = m_itemView->MoveSpeed * 0.1f * model->m_bodyRotationSpeed * DeltaTime();
    t->SetRotation(Quaternion::RotateTowards(t->Rotation(), target, step));
}

// Works on a world rotation kept apart from the body, so turning the body does not drag the tower
// along. Height is removed first, because pitch belongs to the aim bones in LateUpdate.
void BaseVehicleMovement::UpdateTower() {
    auto* t = ViewTransform();
    auto* model = ModelView();
    if (!t || !model) return;
    const Vector3 dir = Horizontal(m_requestLook - t->Position()).Normalized();
    // A look point straight above or below gives no heading, and the tower then stays as it was.
    if (dir == Vector3::Zero()) return;
    m_currTowerRotation = Quaternion::RotateTowards(m_currTowerRotation, Quaternion::LookRotation(dir),
                                                    model->m_towerRotationSpeed * DeltaTime());
    if (auto* rig = model->Object().GetComponent<RoboIK>()) rig->TowerRotation = m_currTowerRotation;
}

void BaseVehicleMovement::UpdateMove() {
    auto* t = ViewTransform();
    if (!t) return;
    auto* item = BoundItem();
    auto* model = ModelView();
    // Own and visible robots move with collision; the others are put straight at the server
    // position, which skips the cost of a controller move.
    if ((item && item->IsMine()) || (model && model->IsVisible())) {
        // Dropped before the move, so that only a fresh stair contact raises it again.
        m_stayOnStair = false;
        if (m_characterController) m_characterController->Move(CalcMotion());
    } else {
        t->SetPosition(m_serverPos);
    }
}

Vector3 BaseVehicleMovement::CalcMissVec() {
    auto* t = ViewTransform();
    return t ? m_interpolateTargetPos - t->Position() : Vector3::Zero();
}

Vector3 BaseVehicleMovement::CalcMoveDir() {
    return m_serverMoveDir;
}

// Returns this frame's displacement, not a velocity. The parts are gravity, walking, sliding and
// jumping, and a blocked robot gets gravity alone.
Vector3 BaseVehicleMovement::CalcMotion() {
    const float dt = DeltaTime();
    const bool controllerGrounded = ControllerGrounded();
    const bool grounded = IsGrounded();
    // Only the controller's own ground contact restarts the fall; a stair contact lets the time
    // run on.
    m_fallTime = controllerGrounded ? 0.0f : m_fallTime + dt;
    Vector3 g = Gravity() * dt;
    // On the ground the plain gravity step is a steady downward push that keeps contact. In the
    // air it grows with the fall: after 0.5 s at 9.81 the speed is about 4.9 down.
    if (!grounded) g = g * m_fallTime;
    if (m_flyMode) {
        g.y = m_flyPower;
        // Leaving fly mode therefore starts a new fall from zero.
        m_fallTime = 0.0f;
    }
    // Returns before the jump speed is spent, so a jump cut off by a broken link resumes when the
    // link is back.
    if (!m_isCanMove) return g;

    Vector3 slide;
    bool sliding = false;
    if (m_currContactPoint && grounded && m_characterController) {
        const Vector3 n = m_currContactPoint->normal;
        if (Vector3::Angle(n, Vector3::Up()) > m_characterController->slopeLimit) {
            // Mirroring the normal downwards and projecting it onto the slope gives the downhill
            // direction. For a normal of (0.8, 0.6, 0), about 53 degrees steep, the result is
            // (0.6, -0.8, 0).
            const Vector3 down{n.x, -n.y, n.z};
            slide = Vector3::ProjectOnPlane(down, n).Normalized() * (std::fabs(Gravity().y) * dt);
            sliding = true;
        }
    }
    const float moveSpeed = m_itemView ? m_itemView->MoveSpeed * SpeedMult() : 0.0f;
    m_interpolateTargetPos = m_interpolateTargetPos + m_serverMoveDir * (dt * m_requestMove * moveSpeed);
    const Vector3 d =
        CalcMoveDir() * (dt * m_requestMove * moveSpeed * CalcCanMoveMult()) + CalcMissVec() * dt + slide;
    // The jump speed falls by JUMP_POWER a second, so this branch lasts about one second. Gravity
    // grows meanwhile, and with 9.81 the rise ends after roughly 0.63 s, where 17 * (1 - t) equals
    // 9.81 * t. Walking stays possible in the air during this time.
    if (m_jumpSpeed > 0.0f) {
        const Vector3 r = d + g + Vector3::Up() * (m_jumpSpeed * dt);
        m_jumpSpeed -= JUMP_POWER * dt;
        return r;
    }
    // A sliding robot moves even without a request; otherwise a robot in the air falls without
    // steering.
    if ((controllerGrounded || m_stayOnStair || m_flyMode) && (std::fabs(m_requestMove) >= 0.01f || sliding))
        return d + g;
    return g;
}

// The two limits keep the gate from flickering. With 80 and 6, an angle of 90 closes it, 40 leaves
// it closed, and 5 opens it; 0.25 s later the result is 0.5, and from 0.5 s on it is 1.
float BaseVehicleMovement::TurnGate(float enter, float leave) {
    const float a = std::fabs(m_body2MoveAngle);
    if (!m_isInRotationState) {
        if (a > enter) {
            m_isInRotationState = true;
            return 0.0f;
        }
        return std::min((Time() - m_changeRollStateTime) * 2.0f, 1.0f);
    }
    // The opening frame still returns 0 and only stamps the time from which the ramp runs.
    if (a < leave) {
        m_isInRotationState = false;
        m_changeRollStateTime = Time();
    }
    return 0.0f;
}

void BaseVehicleMovement::LateUpdate() {
    auto* model = ModelView();
    if (!model) return;
    // Each aim bone pitches by the angle between where it points and the
    // look point, so the turn is the same whatever the bone held before.
    for (Oradun::Engine::Transform* bone : model->m_aimBones) {
        if (!bone) continue;
        const Vector3 f = bone->Forward();
        const Vector3 d = m_requestLook - bone->Position();
        const float flat = Horizontal(d).Magnitude();
        // A look point on the bone itself has no direction, so the bone is left alone.
        if (flat <= 1e-4f && std::fabs(d.y) <= 1e-4f) continue;
        // Both angles are elevations above the horizon. A bone at 10 degrees with its target at 30
        // gives -20, which raises it.
        const float have = std::atan2(f.y, Horizontal(f).Magnitude()) * kRad2Deg;
        const float want = std::atan2(d.y, flat) * kRad2Deg;
        // Pitch +x turns forward down.
        bone->SetRotation(Quaternion::AngleAxis(have - want, bone->Right()) * bone->Rotation());
    }
}

// --- The local robot -------------------------------------------------------

void PlayerRobotMovement::Update() {
    auto* t = ViewTransform();
    if (!t) return;
    UpdateRequests();
    m_serverPos = t->Position();
    SetServerRotateTarget(m_requestRotate);
    BaseVehicleMovement::Update();
}

// Restarts the report interval, so the first report after a spawn does not include the time spent
// dead.
void PlayerRobotMovement::OnSpawn() {
    m_oldRequestTime = Time();
}

// Walking follows the body and not the request, so the robot curves into a new heading while
// TurnGate lets it move.
Vector3 PlayerRobotMovement::CalcMoveDir() {
    auto* t = ViewTransform();
    return t ? t->Forward() : Vector3::Forward();
}

// The fall time carries on from the value at death, so a robot that dies in the air keeps its
// falling speed. At 0.5 s and a frame of 0.02 s it drops about 0.1.
void PlayerRobotMovement::UpdateDeath() {
    if (IsGrounded() || !m_characterController) return;
    const float dt = DeltaTime();
    m_fallTime += dt;
    m_characterController->Move(Gravity() * (dt * m_fallTime));
}

void PlayerRobotMovement::UpdateRequests() {
    auto* item = BoundItem();
    auto* t = ViewTransform();
    auto* ctx = Context();
    if (!item || !t || !ctx) return;
    const float now = Time();
    const float since = now - m_oldRequestTime;
    // Both flags are those of the previous frame, as they are refreshed below. With a broken link
    // the robot stands still but goes on reporting at the slower rate, whatever its state.
    if ((since > kMoveReportPeriod && IsIdle() && m_isCanMove) ||
        (since > kProblemMoveReportPeriod && m_networkProblems)) {
        // A standing robot reports the way its body faces, a moving one the heading it wants, such
        // as 1.5708 rad as 90 degrees.
        const float roll = m_requestMove < 0.01f ? t->EulerAngles().y : m_requestRotate * kRad2Deg;
        item->RequestMove(since, ToVec(t->Position()), roll, InSprint ? 1 : 0);
        m_oldSendingRevisionId = m_requestRevisionId;
        m_oldRequestTime = now;
    }

    bool problems = false;
    if (auto* game = ctx->FindModule<Core::Game>())
        if (auto* net = game->GetNetGame()) problems = net->IsLinkBroken();
    // A missing game or net game counts as a working link, so the robot can still move.
    m_isCanMove = !problems;
    m_networkProblems = problems;

    const float sinceLook = now - m_oldLookRequest;
    // A changed look goes out quickly. While moving faster than about 0.32 an unchanged one is
    // repeated at the slower rate, since the same point is then seen from a new place.
    if ((m_requestLoockRevisionId != m_oldSendingLookRevisionId && sinceLook > kLookReportPeriod) ||
        (m_currSpeed.SqrMagnitude() > 0.1f && sinceLook > kMovingLookReportPeriod)) {
        item->RequestLookToPoint(ToVec(m_requestLook));
        m_oldSendingLookRevisionId = m_requestLoockRevisionId;
        m_oldLookRequest = now;
    }

    // Cleared once sent, so one jump makes one report. The early return above keeps the flag for a
    // later frame.
    if (m_requestJump) {
        item->RequestJump();
        m_requestJump = false;
    }
}

// --- Remote robots ---------------------------------------------------------

bool ForeignMovement::HasLocalPlayer() const {
    auto* ctx = Context();
    auto* game = ctx ? ctx->FindModule<Core::Game>() : nullptr;
    return game && game->Rules && game->Rules->LocalPlayer();
}

void ForeignMovement::PlaceView(const Vector3& position) {
    if (auto* t = ViewTransform()) t->SetPosition(position);
}

// Queues the move as a step only when a local player exists and the item is idle. Otherwise the
// robot jumps to its place and the queue is emptied, so no old steps play later.
void ForeignMovement::OnItemMoved(const MMO::Common::Events::ItemMoved& event) {
    m_moveReqTime = Time();
    if (event.m_position) {
        m_serverPos = ToVector(*event.m_position);
    } else if (auto* item = BoundItem()) {
        // An event without a position falls back to the one the item holds.
        m_serverPos = ToVector(item->Position);
    }
    if (!HasLocalPlayer() || !IsIdle()) {
        PlaceView(m_serverPos);
        m_arSteps.clear();
        m_currStep.reset();
        return;
    }
    m_arSteps.push_back(HistoryStep{m_serverPos, 0.0f, event.m_dt, event.m_roll});
}

// The step being played is the history's first entry, so it goes with it.
void ForeignMovement::OnSpawn() {
    m_arSteps.clear();
    m_currStep.reset();
}

void ForeignMovement::Update() {
    if (IsDead()) {
        UpdateDead();
        return;
    }
    // Forgotten while alive, so the next death looks for its own ground.
    m_deathHit2Ground.reset();
    m_successGroundHit = false;
    BaseVehicleMovement::Update();
}

// Lets a dead robot sink to the ground under its item's position. A ray that misses leaves the
// last point found in use, and without one the view stays put.
void ForeignMovement::UpdateDead() {
    auto* item = BoundItem();
    auto* ctx = Context();
    auto* t = ViewTransform();
    if (!item || !ctx || !t) return;
    if (auto* physics = ctx->FindModule<Oradun::Physics::PhysicsScene>()) {
        const auto mask = Oradun::Physics::LayerBit(0) | Oradun::Physics::LayerBit(31);
        if (auto hit =
                physics->World().Raycast(ToVector(item->Position), Vector3::Down(), kDeathRayLength, mask)) {
            m_deathHit2Ground = hit->point;
            m_successGroundHit = true;
        }
    }
    // Covers a share of the remaining gap equal to the frame time: 3 units away at 0.02 s moves
    // 0.06, so the sinking slows as it nears the ground.
    if (m_deathHit2Ground) t->SetPosition(Vector3::Lerp(t->Position(), *m_deathHit2Ground, DeltaTime()));
}

// The count includes the step being played. At 1.5 a step of 0.3 s is over in 0.2 s.
float ForeignMovement::CatchUp(size_t n) {
    if (n <= 3) return 1.0f;
    if (n <= 10) return 1.1f;
    if (n <= 20) return 1.2f;
    return 1.5f;
}

// Copies the front step without removing it; UpdateMove pops it when it is finished. Speed is
// measured from where the view is now and not from the last target, so an error left by one step
// is made up in the next: 1 unit in 0.1 s gives 10.
void ForeignMovement::NextStep() {
    auto* t = ViewTransform();
    if (m_arSteps.empty() || !t) return;
    const HistoryStep& first = m_arSteps.front();
    CurrStep step;
    step.m_targetPos = first.m_targetPos;
    step.m_stateLength = first.m_stateLength;
    step.m_roll = first.m_roll;
    step.m_timeInStep = 0.0f;
    step.m_initedPos = t->Position();
    step.m_speed = step.m_stateLength > 0.0f ? (step.m_targetPos - step.m_initedPos) / step.m_stateLength
                                             : Vector3::Zero();
    step.m_useRotate = true;
    step.m_targetRotate = Quaternion::AngleAxis(step.m_roll, Vector3::Up());
    m_currStep = step;
    SetServerRotateTarget(step.m_roll * kDeg2Rad);
}

// Extends the target by one second of the present velocity. It repeats while no step arrives, and
// the body keeps its facing because there is no new heading.
void ForeignMovement::PushExtropolationStep() {
    auto* t = ViewTransform();
    if (!m_currStep || !t) return;
    m_currStep->m_targetPos = m_currStep->m_targetPos + m_currStep->m_speed;
    m_currStep->m_initedPos = t->Position();
    m_currStep->m_stateLength = 1.0f;
    m_currStep->m_isExtropolation = true;
    m_currStep->m_useRotate = false;
    m_currStep->m_timeInStep = 0.0f;
}

void ForeignMovement::UpdateMove() {
    auto* t = ViewTransform();
    if (!t) return;
    m_stayOnStair = false;
    const float dt = DeltaTime();
    for (int completed = 0; completed < kMaxStepsPerFrame;) {
        const size_t n = m_arSteps.size();
        // Too far behind to catch up: with 101 steps waiting, the robot jumps to the newest server
        // position.
        if (n > kMaxBacklog) {
            PlaceView(m_serverPos);
            m_arSteps.clear();
            m_currStep.reset();
            return;
        }
        if (!m_currStep) {
            // A guess is dropped as soon as a real step waits, even halfway through.
            NextStep();
        } else if (m_currStep->m_isExtropolation && n >= 1) {
            m_currStep.reset();
            NextStep();
        }
        if (!m_currStep) return;
        CurrStep& step = *m_currStep;
        // A step without length counts as finished, which also avoids dividing by zero.
        const float progress = (step.m_stateLength > 0.0f ? step.m_timeInStep / step.m_stateLength : 2.0f) +
                               m_oldProgressAddition;
        if (progress <= 1.0f) {
            t->SetPosition(t->Position() + step.m_speed * dt);
            if (step.m_useRotate) {
                const float turn = ModelView() ? ModelView()->m_bodyRotationSpeed * dt : 0.0f;
                t->SetRotation(Quaternion::RotateTowards(t->Rotation(), step.m_targetRotate, turn));
            }
            m_currSpeed = step.m_speed;
            m_requestMove = 0.5f;
            // Only the step's clock runs faster with a backlog; the position above moves by plain
            // frame time, and NextStep makes up the difference.
            step.m_timeInStep += dt * CatchUp(n);
            return;
        }
        const float carry = progress - 1.0f;
        // The overshoot goes to the next step: ending at 1.2 starts that one at 0.2. An excess of
        // more than a whole step is dropped.
        m_oldProgressAddition = carry > 1.0f ? 0.0f : carry;
        // The step played is the history's first entry: it goes, and with
        // nothing behind it the robot keeps its velocity for another second.
        if (!step.m_isExtropolation && !m_arSteps.empty()) m_arSteps.pop_front();
        if (!m_arSteps.empty()) {
            m_currStep.reset();
        } else {
            PushExtropolationStep();
        }
        ++completed;
    }
}

// --- Bots ------------------------------------------------------------------

Oradun::Engine::NavMeshAgent* AiForeignMovement::DrivingAgent() const {
    if (!m_itemView) return nullptr;
    auto* agent = m_itemView->Object().GetComponent<Oradun::Engine::NavMeshAgent>();
    // An agent counts as driving only when it is enabled and has its underlying agent; otherwise
    // the bot falls back to the step queue.
    return agent && agent->IsActiveAndEnabled() && agent->Agent() ? agent : nullptr;
}

void AiForeignMovement::OnItemMoved(const MMO::Common::Events::ItemMoved& event) {
    auto* agent = DrivingAgent();
    if (!agent) {
        ForeignMovement::OnItemMoved(event);
        return;
    }
    m_moveReqTime = Time();
    if (event.m_position) m_serverPos = ToVector(*event.m_position);
    // Old steps must not play if the agent later stops driving.
    m_arSteps.clear();
    m_currStep.reset();
    // A bot 4 away is left to its agent, one 6 away is warped. The transform exists here, as
    // DrivingAgent has already required the item view.
    if (Vector3::Distance(m_serverPos, ViewTransform()->Position()) > kServerTolerance)
        agent->Warp(m_serverPos);
}

// Does not go through the base Update, so neither body nor tower is turned towards a request.
void AiForeignMovement::Update() {
    if (IsDead()) return;
    if (!DrivingAgent()) UpdateMove();
    if (m_characterController) m_currSpeed = m_characterController->Velocity();
}

}  // namespace LevelObjects
