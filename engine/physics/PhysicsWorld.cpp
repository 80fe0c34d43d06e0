/*
 * Puts argument checks in front of a physics backend. Setters, creators and queries test their
 * input, correct what can be corrected on a local copy, and then forward to the BulletWorld held
 * in m_impl, which does the actual simulation work. Rejected input goes through Refuse, which logs
 * one error and yields false, and the caller then gets false, an empty handle, an empty optional
 * or an empty result instead of an exception. Plain getters forward the handle with no check or
 * log here. Time advances only through Simulate, called directly or from the fixed-update hook
 * that RunInFixedStep registers.
 */
#include "engine/physics/PhysicsWorld.h"

#include <cmath>
#include <string>

#include "engine/physics/BulletWorld.h"

namespace Oradun::Physics {

namespace {

bool Finite(float v) {
    return std::isfinite(v);
}
// The limit applies to each component, not to the length: with a limit of 1e5, (1e5, 1e5, 1e5)
// passes although it is about 1.73e5 long. A value exactly at the limit is accepted.
bool FiniteVector(const Vector3& v, float limit) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z) && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit &&
           std::fabs(v.z) <= limit;
}
bool SizeOk(float v) {
    return Finite(v) && v >= kMinSize && v <= kMaxSize;
}
// Only the magnitude is bounded, so a mirrored scale such as (-1, 1, 1) passes while a zero
// component fails. SizeOk, by contrast, turns down negative values.
bool ScaleOk(const Vector3& s) {
    auto ok = [](float c) { return Finite(c) && std::fabs(c) >= kMinSize && std::fabs(c) <= kMaxSize; };
    return ok(s.x) && ok(s.y) && ok(s.z);
}
// Unit rotation from any finite non-zero quaternion; none for the rest.
std::optional<Quaternion> Normalised(const Quaternion& q) {
    if (!Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(q.w)) return std::nullopt;
    // The squares are summed in double because large finite floats would overflow when squared in
    // float: 1e30 squared is 1e60, far past the float range but fine here.
    double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    // Lengths below 1e-6 count as zero, since dividing by them would turn rounding noise into an
    // arbitrary rotation.
    if (len < 1.0e-6) return std::nullopt;
    // A quaternion that is already unit length comes back bit for bit, so passing a rotation
    // through repeatedly does not make it drift. Others are divided by their length: (0, 0, 0, 2)
    // has length 2 and becomes (0, 0, 0, 1).
    if (std::fabs(len - 1.0) < 1.0e-6) return q;
    return Quaternion{float(q.x / len), float(q.y / len), float(q.z / len), float(q.w / len)};
}

}  // namespace

// Bad settings are replaced rather than rejected, so the world is still built with usable values.
// The corrections go into the copy s, and both the backend and m_subSteps take their values from
// it.
PhysicsWorld::PhysicsWorld(Engine::EngineLog& log, const PhysicsSettings& settings) : m_log(&log) {
    PhysicsSettings s = settings;
    std::string problem;
    if (!FiniteVector(s.gravity, 1000.0f)) {
        problem = "gravity not finite or beyond 1000 m/s^2; using (0, -9.81, 0)";
        s.gravity = {0.0f, -9.81f, 0.0f};
    }
    if (s.subSteps < 1 || s.subSteps > 16) {
        problem = "sub-steps outside 1..16; clamped";
        // Clamps to the nearer end: 0 becomes 1 and 40 becomes 16.
        s.subSteps = s.subSteps < 1 ? 1 : 16;
    }
    m_subSteps = s.subSteps;
    m_impl = std::make_unique<BulletWorld>(s);
    if (!problem.empty()) Refuse("PhysicsWorld", problem);
}

// Defined in this source file because destroying the object behind m_impl needs the complete
// BulletWorld type, which is included here.
PhysicsWorld::~PhysicsWorld() = default;

// Returns false so that a bool method can log and fail in one return statement. Methods with
// another return type use the comma operator, as in "return Refuse(...), ColliderId{}": the log
// call runs first, its false is dropped and the right-hand value is returned.
bool PhysicsWorld::Refuse(std::string_view call, std::string_view why) const {
    std::string m = "Physics: ";
    m.append(call).append(": ").append(why);
    m_log->LogError(m);
    return false;
}

void PhysicsWorld::SetEventHandler(EventHandler handler) {
    m_impl->SetEventHandler(std::move(handler));
}
// Calls made through this reference bypass the checks in this class, so the caller has to keep to
// the same ranges and handle rules.
BulletWorld& PhysicsWorld::Backend() {
    return *m_impl;
}

// --- layers ---

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    // Both layers are tested before anything is forwarded, so a bad pair leaves the matrix as it
    // was.
    if (!IsValidLayer(a) || !IsValidLayer(b)) {
        Refuse("SetLayerCollision", "layer outside 0..31");
        return;
    }
    m_impl->SetLayerCollision(a, b, collide);
}
bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    return m_impl->Matrix().Collides(a, b);
}
const CollisionMatrix& PhysicsWorld::Matrix() const {
    return m_impl->Matrix();
}
Vector3 PhysicsWorld::Gravity() const {
    return m_impl->Gravity();
}

// --- colliders ---

bool PhysicsWorld::CheckPose(std::string_view call, ColliderPose& pose) const {
    // Works on the caller's pose in place: the rotation is replaced by its unit form, and this
    // happens before the scale is tested. After a false result the pose may therefore already be
    // changed, which is why callers pass their own local copy and drop it on failure.
    if (!FiniteVector(pose.position, kMaxCoordinate))
        return Refuse(call, "position not finite or beyond 1e5 m");
    auto q = Normalised(pose.rotation);
    if (!q) return Refuse(call, "rotation not finite or zero");
    pose.rotation = *q;
    if (!ScaleOk(pose.scale)) return Refuse(call, "scale component zero, not finite or beyond 1e4");
    return true;
}

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& in) {
    constexpr std::string_view call = "CreateCollider";
    // The copy is needed because CheckPose writes the normalised rotation back, and the backend
    // must receive that version rather than the caller's.
    ColliderDesc d = in;
    if (!EnumDefined(d.shape)) return Refuse(call, "unknown shape"), ColliderId{};
    if (!IsValidLayer(d.layer)) return Refuse(call, "layer outside 0..31"), ColliderId{};
    if (!FiniteVector(d.center, kMaxCoordinate)) return Refuse(call, "center not finite"), ColliderId{};
    if (!CheckPose(call, d.pose)) return {};
    // An empty body handle is valid input and means a free collider; only a handle that names a
    // body has to be live.
    if (!d.body.IsNone() && !m_impl->IsValid(d.body))
        return Refuse(call, "body handle is stale"), ColliderId{};
    // Only the fields the chosen shape uses are range-checked. A sphere, for example, is judged by
    // its radius alone, whatever size and height hold.
    switch (d.shape) {
        case ColliderShape::Box:
            if (!SizeOk(d.size.x) || !SizeOk(d.size.y) || !SizeOk(d.size.z))
                return Refuse(call, "box size must be finite, 1e-4..1e4 m"), ColliderId{};
            break;
        case ColliderShape::Sphere:
            if (!SizeOk(d.radius))
                return Refuse(call, "sphere radius must be finite, 1e-4..1e4 m"), ColliderId{};
            break;
        case ColliderShape::Capsule:
            if (!SizeOk(d.radius))
                return Refuse(call, "capsule radius must be finite, 1e-4..1e4 m"), ColliderId{};
            // Zero is allowed here, unlike for the radius, because a height below twice the radius
            // simply describes a sphere: radius 0.5 with height 0 is a sphere one metre across.
            if (!Finite(d.height) || d.height < 0.0f || d.height > kMaxSize)
                return Refuse(call, "capsule height must be finite, 0..1e4 m"), ColliderId{};
            break;
        case ColliderShape::Mesh:
            if (!d.mesh) return Refuse(call, "mesh collider without a mesh"), ColliderId{};
            // This rule and the one on bodies below are repeated in SetColliderTrigger and
            // AttachCollider, so a mesh collider cannot gain either property after creation. Keep
            // the three places in step.
            if (d.isTrigger) return Refuse(call, "a mesh collider cannot be a trigger"), ColliderId{};
            if (!d.body.IsNone())
                return Refuse(call, "a mesh collider cannot move with a body"), ColliderId{};
            break;
    }
    return m_impl->CreateCollider(d);
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    // A character's capsule shares the character's lifetime, so it is refused here. Other handles,
    // stale ones included, are forwarded without a log entry from this class.
    if (m_impl->IsCharacterCollider(id)) {
        Refuse("DestroyCollider", "a character's capsule goes with DestroyCharacter");
        return;
    }
    m_impl->DestroyCollider(id);
}

bool PhysicsWorld::IsValid(ColliderId id) const {
    return m_impl->IsValid(id);
}

// Common gate for changes to a collider. Validity is tested first so that a stale handle gets its
// own message, and character capsules are turned away because their state is driven through the
// character calls.
bool PhysicsWorld::CheckCollider(std::string_view call, ColliderId id) const {
    if (!m_impl->IsValid(id)) return Refuse(call, "collider handle is stale");
    if (m_impl->IsCharacterCollider(id)) return Refuse(call, "a character's capsule follows its character");
    return true;
}

bool PhysicsWorld::SetColliderPose(ColliderId id, const ColliderPose& pose) {
    ColliderPose p = pose;
    // The handle is checked before the pose, and the short circuit means that a refused call logs
    // one error, not two. The backend gets p, with its rotation normalised.
    if (!CheckCollider("SetColliderPose", id) || !CheckPose("SetColliderPose", p)) return false;
    m_impl->SetColliderPose(id, p);
    return true;
}

bool PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled) {
    if (!CheckCollider("SetColliderEnabled", id)) return false;
    m_impl->SetColliderEnabled(id, enabled);
    return true;
}

bool PhysicsWorld::SetColliderTrigger(ColliderId id, bool isTrigger) {
    if (!CheckCollider("SetColliderTrigger", id)) return false;
    // Dereferencing the optional relies on CheckCollider having just confirmed the handle.
    // Clearing the flag is accepted for any shape, a mesh included.
    if (isTrigger && m_impl->GetCollider(id)->shape == ColliderShape::Mesh)
        return Refuse("SetColliderTrigger", "a mesh collider cannot be a trigger");
    m_impl->SetColliderTrigger(id, isTrigger);
    return true;
}

bool PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    if (!IsValidLayer(layer)) return Refuse("SetColliderLayer", "layer outside 0..31");
    // Tests validity directly instead of using CheckCollider, which would refuse a character's
    // capsule; the layer of such a capsule can be changed through this call.
    if (!m_impl->IsValid(id)) return Refuse("SetColliderLayer", "collider handle is stale");
    m_impl->SetColliderLayer(id, layer);
    return true;
}

std::optional<ColliderDesc> PhysicsWorld::GetCollider(ColliderId id) const {
    return m_impl->GetCollider(id);
}

std::optional<PhysicsWorld::Bounds> PhysicsWorld::GetColliderBounds(ColliderId id) const {
    return m_impl->GetColliderBounds(id);
}

// --- bodies ---

BodyId PhysicsWorld::CreateBody(const BodyDesc& in) {
    constexpr std::string_view call = "CreateBody";
    BodyDesc d = in;
    // The finite test is not redundant: NaN compares false with both bounds and would otherwise
    // slip through.
    if (!Finite(d.mass) || d.mass <= 0.0f || d.mass > kMaxMass)
        return Refuse(call, "mass must be finite, above 0 and at most 1e6 kg"), BodyId{};
    if (!FiniteVector(d.position, kMaxCoordinate))
        return Refuse(call, "position not finite or beyond 1e5 m"), BodyId{};
    auto q = Normalised(d.rotation);
    if (!q) return Refuse(call, "rotation not finite or zero"), BodyId{};
    d.rotation = *q;
    // Has to come before the clamps, because std::clamp returns NaN unchanged. Finite values out
    // of range are then corrected silently: a friction of 1.5 becomes 1.
    if (!Finite(d.friction) || !Finite(d.restitution))
        return Refuse(call, "friction and restitution must be finite"), BodyId{};
    d.friction = std::clamp(d.friction, 0.0f, 1.0f);
    d.restitution = std::clamp(d.restitution, 0.0f, 1.0f);
    return m_impl->CreateBody(d);
}

void PhysicsWorld::DestroyBody(BodyId id) {
    m_impl->DestroyBody(id);
}
bool PhysicsWorld::IsValid(BodyId id) const {
    return m_impl->IsValid(id);
}

bool PhysicsWorld::AttachCollider(ColliderId collider, BodyId body) {
    constexpr std::string_view call = "AttachCollider";
    if (!CheckCollider(call, collider)) return false;
    // An empty body handle is accepted and forwarded, leaving the collider without a body. That is
    // also why a mesh collider passes here when no body is named.
    if (!body.IsNone()) {
        if (!m_impl->IsValid(body)) return Refuse(call, "body handle is stale");
        if (m_impl->GetCollider(collider)->shape == ColliderShape::Mesh)
            return Refuse(call, "a mesh collider cannot move with a body");
    }
    m_impl->AttachCollider(collider, body);
    return true;
}

bool PhysicsWorld::CheckBody(std::string_view call, BodyId id) const {
    // Refuse runs only when the handle is invalid, and its false then becomes the result; a live
    // handle returns true without logging.
    return m_impl->IsValid(id) || Refuse(call, "body handle is stale");
}

bool PhysicsWorld::SetBodyPose(BodyId id, const Vector3& position, const Quaternion& rotation) {
    constexpr std::string_view call = "SetBodyPose";
    if (!CheckBody(call, id)) return false;
    if (!FiniteVector(position, kMaxCoordinate)) return Refuse(call, "position not finite or beyond 1e5 m");
    auto q = Normalised(rotation);
    if (!q) return Refuse(call, "rotation not finite or zero");
    m_impl->SetBodyPose(id, position, *q);
    return true;
}

std::optional<Vector3> PhysicsWorld::GetBodyPosition(BodyId id) const {
    return m_impl->GetBodyPosition(id);
}
std::optional<Quaternion> PhysicsWorld::GetBodyRotation(BodyId id) const {
    return m_impl->GetBodyRotation(id);
}

bool PhysicsWorld::SetBodyVelocity(BodyId id, const Vector3& velocity) {
    if (!CheckBody("SetBodyVelocity", id)) return false;
    // The speed limit holds per axis, so a diagonal velocity may be faster than 1e4 m/s overall.
    if (!FiniteVector(velocity, kMaxSpeed))
        return Refuse("SetBodyVelocity", "velocity not finite or beyond 1e4 m/s");
    m_impl->SetBodyVelocity(id, velocity);
    return true;
}
std::optional<Vector3> PhysicsWorld::GetBodyVelocity(BodyId id) const {
    return m_impl->GetBodyVelocity(id);
}
bool PhysicsWorld::SetBodyAngularVelocity(BodyId id, const Vector3& radiansPerSecond) {
    if (!CheckBody("SetBodyAngularVelocity", id)) return false;
    if (!FiniteVector(radiansPerSecond, kMaxAngularSpeed))
        return Refuse("SetBodyAngularVelocity", "angular velocity not finite or beyond 1e3 rad/s");
    m_impl->SetBodyAngularVelocity(id, radiansPerSecond);
    return true;
}
std::optional<Vector3> PhysicsWorld::GetBodyAngularVelocity(BodyId id) const {
    return m_impl->GetBodyAngularVelocity(id);
}
bool PhysicsWorld::SetBodyKinematic(BodyId id, bool isKinematic) {
    if (!CheckBody("SetBodyKinematic", id)) return false;
    m_impl->SetBodyKinematic(id, isKinematic);
    return true;
}
bool PhysicsWorld::SetBodyUseGravity(BodyId id, bool useGravity) {
    if (!CheckBody("SetBodyUseGravity", id)) return false;
    m_impl->SetBodyUseGravity(id, useGravity);
    return true;
}
bool PhysicsWorld::SetBodyMass(BodyId id, float mass) {
    if (!CheckBody("SetBodyMass", id)) return false;
    if (!Finite(mass) || mass <= 0.0f || mass > kMaxMass)
        return Refuse("SetBodyMass", "mass must be finite, above 0 and at most 1e6 kg");
    m_impl->SetBodyMass(id, mass);
    return true;
}
bool PhysicsWorld::SleepBody(BodyId id) {
    if (!CheckBody("SleepBody", id)) return false;
    m_impl->SleepBody(id);
    return true;
}
bool PhysicsWorld::WakeBody(BodyId id) {
    if (!CheckBody("WakeBody", id)) return false;
    m_impl->WakeBody(id);
    return true;
}
bool PhysicsWorld::IsBodySleeping(BodyId id) const {
    return m_impl->IsBodySleeping(id);
}
std::optional<BodyDesc> PhysicsWorld::GetBody(BodyId id) const {
    return m_impl->GetBody(id);
}

// --- queries ---

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                                float maxDistance, LayerMask mask, bool hitTriggers) const {
    constexpr std::string_view call = "Raycast";
    if (!FiniteVector(origin, kMaxCoordinate))
        return Refuse(call, "origin not finite or beyond 1e5 m"), std::nullopt;
    // NaN needs its own test because it is not less than 0. Infinity passes on purpose and is cut
    // to kMaxRayDistance further down.
    if (std::isnan(maxDistance) || maxDistance < 0.0f)
        return Refuse(call, "max distance must be 0 or more"), std::nullopt;
    if (!FiniteVector(direction, 1.0e30f)) return Refuse(call, "direction not finite"), std::nullopt;
    double len = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                           double(direction.z) * direction.z);
    if (len < 1.0e-12) return Refuse(call, "direction is zero"), std::nullopt;
    // A zero distance or an empty mask is a legitimate query that can hit nothing, so it returns a
    // miss without logging. It comes after the argument checks, so bad input is still reported in
    // these cases.
    if (maxDistance == 0.0f || mask == 0) return std::nullopt;
    float dist = std::min(maxDistance, kMaxRayDistance);
    // The backend receives a unit direction, so the length passed in does not affect the reach:
    // (0, 0, 4) with a distance of 10 is cast as (0, 0, 1) over 10 m.
    Vector3 dir(float(direction.x / len), float(direction.y / len), float(direction.z / len));
    return m_impl->Raycast(origin, dir, dist, mask, hitTriggers);
}

std::vector<ColliderId> PhysicsWorld::OverlapSphere(const Vector3& center, float radius,
                                                    LayerMask mask) const {
    if (!FiniteVector(center, kMaxCoordinate))
        return Refuse("OverlapSphere", "center not finite or beyond 1e5 m"), std::vector<ColliderId>{};
    if (!SizeOk(radius))
        return Refuse("OverlapSphere", "radius must be finite, 1e-4..1e4 m"), std::vector<ColliderId>{};
    // No layer is selected, so the result is empty without an error, as in Raycast.
    if (mask == 0) return {};
    return m_impl->OverlapSphere(center, radius, mask);
}

// --- characters ---

CharacterId PhysicsWorld::CreateCharacter(const CharacterDesc& in) {
    constexpr std::string_view call = "CreateCharacter";
    CharacterDesc d = in;
    if (!IsValidLayer(d.layer)) return Refuse(call, "layer outside 0..31"), CharacterId{};
    if (!FiniteVector(d.position, kMaxCoordinate))
        return Refuse(call, "position not finite or beyond 1e5 m"), CharacterId{};
    if (!FiniteVector(d.center, kMaxSize)) return Refuse(call, "center not finite"), CharacterId{};
    if (!SizeOk(d.radius)) return Refuse(call, "radius must be finite, 1e-4..1e4 m"), CharacterId{};
    // Non-finite values are refused up front since the clamps below would let NaN through.
    if (!Finite(d.height) || !Finite(d.slopeLimit) || !Finite(d.stepOffset) || !Finite(d.skinWidth))
        return Refuse(call, "height, slope limit, step offset and skin width must be finite"), CharacterId{};
    // Height is settled before the step offset, whose upper bound is the corrected height. With
    // radius 0.5, height 0.6 and step offset 1.5, the height becomes 1.0 and the step offset is
    // then cut to 1.0.
    d.height = std::clamp(d.height, 2.0f * d.radius, kMaxSize);
    d.slopeLimit = std::clamp(d.slopeLimit, 0.0f, 90.0f);
    d.stepOffset = std::clamp(d.stepOffset, 0.0f, d.height);
    d.skinWidth = std::clamp(d.skinWidth, 0.001f, 0.1f);
    return m_impl->CreateCharacter(d);
}

void PhysicsWorld::DestroyCharacter(CharacterId id) {
    m_impl->DestroyCharacter(id);
}
bool PhysicsWorld::IsValid(CharacterId id) const {
    return m_impl->IsValid(id);
}

uint32_t PhysicsWorld::MoveCharacter(CharacterId id, const Vector3& motion, float deltaTime) {
    constexpr std::string_view call = "MoveCharacter";
    if (!m_impl->IsValid(id)) return Refuse(call, "character handle is stale"), CollidedNone;
    // Checked before the motion because the motion limit is derived from it.
    if (!Finite(deltaTime) || deltaTime <= 0.0f || deltaTime > 1.0f)
        return Refuse(call, "delta time must be in (0, 1] s"), CollidedNone;
    // The longest accepted motion scales with the time step: at 0.02 s it is 1e4 * 0.02 = 200 m
    // per axis. A refused move returns CollidedNone, the same value as a move that touched
    // nothing, so only the log tells them apart.
    if (!FiniteVector(motion, kMaxSpeed * deltaTime))
        return Refuse(call, "motion not finite or faster than 1e4 m/s"), CollidedNone;
    return m_impl->MoveCharacter(id, motion, deltaTime);
}

bool PhysicsWorld::SetCharacterPosition(CharacterId id, const Vector3& position) {
    if (!m_impl->IsValid(id)) return Refuse("SetCharacterPosition", "character handle is stale");
    if (!FiniteVector(position, kMaxCoordinate))
        return Refuse("SetCharacterPosition", "position not finite or beyond 1e5 m");
    m_impl->SetCharacterPosition(id, position);
    return true;
}

std::optional<Vector3> PhysicsWorld::GetCharacterPosition(CharacterId id) const {
    return m_impl->GetCharacterPosition(id);
}
std::optional<Vector3> PhysicsWorld::GetCharacterVelocity(CharacterId id) const {
    return m_impl->GetCharacterVelocity(id);
}
bool PhysicsWorld::IsCharacterGrounded(CharacterId id) const {
    return m_impl->IsCharacterGrounded(id);
}
bool PhysicsWorld::SetCharacterEnabled(CharacterId id, bool enabled) {
    if (!m_impl->IsValid(id)) return Refuse("SetCharacterEnabled", "character handle is stale");
    m_impl->SetCharacterEnabled(id, enabled);
    return true;
}
ColliderId PhysicsWorld::CharacterCollider(CharacterId id) const {
    return m_impl->CharacterCollider(id);
}
float PhysicsWorld::CharacterSlopeLimit(CharacterId id) const {
    return m_impl->CharacterSlopeLimit(id);
}
void PhysicsWorld::SetCharacterHitHandler(CharacterId id, CharacterHitHandler handler) {
    m_impl->SetCharacterHitHandler(id, std::move(handler));
}

// --- stepping ---

Engine::Subscription PhysicsWorld::RunInFixedStep(Engine::EngineContext& ctx) {
    // The hook captures this world and ctx by reference, so both must outlive it. The step length
    // is read from the clock on each run, and the result of Simulate is ignored, so a refused step
    // shows up only in the log.
    return ctx.Loop().AddPhaseHook(
        Engine::EFramePhase::FixedUpdate, [this, &ctx] { Simulate(ctx.Clock().FixedDeltaTime()); },
        kFixedHookOrder);
}

bool PhysicsWorld::Simulate(float deltaTime) {
    // A refused step does not reach the backend, so the simulation stays where it was. Steps
    // longer than one second are rejected, not shortened or split; the accepted time goes on
    // together with the sub-step count fixed at construction.
    if (!Finite(deltaTime) || deltaTime <= 0.0f || deltaTime > 1.0f)
        return Refuse("Simulate", "delta time must be in (0, 1] s");
    m_impl->Simulate(deltaTime, m_subSteps);
    return true;
}

}  // namespace Oradun::Physics
