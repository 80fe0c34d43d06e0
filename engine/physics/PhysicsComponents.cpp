/*
 * Ties scene components to the physics world by handle. Colliders and characters get their world
 * objects in Awake, bodies in OnEnable, and each entry goes into the lists of PhysicsScene. A step
 * pushes moved transforms to the world, bodies before colliders, simulates, writes the bodies'
 * poses back to their transforms and then hands the queued events to components. Last-known poses
 * kept in each component tell a move by other code from one that the physics wrote itself.
 * Character controllers stay out of that sync and exchange positions with the world in Move and
 * OnEnable.
 */
#include "engine/physics/PhysicsComponents.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "model/serializer/TypeName.h"

namespace Oradun::Physics {

using Engine::Component;
using Engine::Field;
using Engine::SceneObject;
using Engine::Transform;

namespace {

// Can be null, so callers test the result. Creation uses Module instead, which gives a reference.
PhysicsScene* FindPhysics(const Component& c) {
    return c.GetScene().Context().FindModule<PhysicsScene>();
}

// Keeps the order of the remaining items and does nothing when the item is absent.
template <class T>
void Erase(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

// The first live body component that `accept` takes, from the object up
// to the root. Walks without allocating: every fixed step asks it of each
// collider.
template <class Accept>
Rigidbody* FindBodyAbove(const SceneObject& o, Accept&& accept) {
    // Starts at the object itself and goes one parent up per round, so a body on the same object
    // wins over one on an ancestor.
    for (const SceneObject* p = &o; p;
         p = p->GetTransform().Parent() ? &p->GetTransform().Parent()->Object() : nullptr)
        for (const auto& c : p->Components())
            if (!c->Destroyed())
                if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && accept(*rb)) return rb;
    return nullptr;
}

// The nearest body that exists (its component active and enabled) at or
// above the object.
Rigidbody* NearestBody(const SceneObject& o, const PhysicsWorld& w) {
    // The handle is checked too because the world may have refused the body: such a component is
    // enabled but holds no valid id, and the search goes on to the next ancestor.
    return FindBodyAbove(
        o, [&](const Rigidbody& rb) { return rb.IsActiveAndEnabled() && w.IsValid(rb.WorldBody()); });
}

}  // namespace

// --- PhysicsScene ----------------------------------------------------------

PhysicsScene::PhysicsScene(Engine::EngineContext& ctx) : m_ctx(ctx), m_world(ctx.Log()) {
    // Events are queued during Simulate and delivered after it, so a handler
    // may destroy colliders without reaching into the step.
    m_world.SetEventHandler([this](const PhysicsEvent& e) { m_pending.push_back(e); });
    m_hook = ctx.Loop().AddPhaseHook(
        Engine::EFramePhase::FixedUpdate, [this] { Step(m_ctx.Clock().FixedDeltaTime()); },
        PhysicsWorld::kFixedHookOrder);
}

// Members are destroyed in reverse order of declaration, so m_hook goes before the world and the
// lists that its callback uses. Keep it declared last.
PhysicsScene::~PhysicsScene() = default;

Collider* PhysicsScene::FindCollider(ColliderId id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// The component's m_id must be set already, as it becomes the map key.
void PhysicsScene::Add(Collider& c) {
    m_colliders.push_back(&c);
    m_byId[c.m_id] = &c;
}

// Call this before m_id is cleared or replaced: the map entry is found by the current id, and a
// stale entry would leave FindCollider returning this component.
void PhysicsScene::Remove(Collider& c) {
    Erase(m_colliders, &c);
    m_byId.erase(c.m_id);
}

void PhysicsScene::Add(Rigidbody& b) {
    m_bodies.push_back(&b);
}

void PhysicsScene::Remove(Rigidbody& b) {
    Erase(m_bodies, &b);
}

void PhysicsScene::SyncTransforms() {
    // Bodies first: attached colliders take their pose relative to them.
    for (Rigidbody* b : std::vector<Rigidbody*>(m_bodies)) b->BeforeStep(m_world);
    // Both loops walk a copy, so a change to the member list does not invalidate the iteration.
    for (Collider* c : std::vector<Collider*>(m_colliders)) c->Sync(*this);
}

void PhysicsScene::Step(float deltaTime) {
    SyncTransforms();
    // Drops whatever was queued outside this step, so only events raised from here on are
    // delivered below.
    m_pending.clear();
    // When the world reports no step, transforms stay as they are and no event is delivered.
    if (!m_world.Simulate(deltaTime)) return;
    // Runs before delivery so that event handlers already see the objects at their new poses.
    for (Rigidbody* b : std::vector<Rigidbody*>(m_bodies)) b->AfterStep(m_world);
    std::vector<PhysicsEvent> events;
    // Events raised by a handler go to m_pending and not into the list being walked.
    events.swap(m_pending);
    for (const PhysicsEvent& e : events) Deliver(e);
}

void PhysicsScene::Deliver(const PhysicsEvent& e) {
    // A destroyed side hears nothing; a disabled one still hears the exits
    // that its disabling caused.
    Collider* self = FindCollider(e.self);
    if (!self) return;
    // May be null, for example when a handler of an earlier event in this batch destroyed the
    // other collider.
    Collider* other = FindCollider(e.other);
    // The collider's object hears it, and its body's object when that is another.
    std::vector<SceneObject*> targets{&self->Object()};
    if (Rigidbody* rb = self->AttachedRigidbody(); rb && &rb->Object() != &self->Object())
        targets.push_back(&rb->Object());
    Collision collision;
    if (e.type == PhysicsEventType::CollisionEnter) {
        collision.collider = other;
        collision.rigidbody = other ? other->AttachedRigidbody() : nullptr;
        collision.otherLayer = e.otherLayer;
        collision.contacts = e.contacts;
    }
    // Components are copied to a plain list first, since a handler may add to the object's own
    // list while this loop runs.
    for (SceneObject* target : targets) {
        std::vector<Component*> list;
        for (const auto& c : target->Components()) list.push_back(c.get());
        for (Component* c : list) {
            auto* hooks = dynamic_cast<IPhysicsEvents*>(c);
            // Tested just before each call, so a component that an earlier handler disabled hears
            // nothing more.
            if (!hooks || !c->IsActiveAndEnabled()) continue;
            // Caught per component: one throwing handler is logged and the rest still get the
            // event.
            try {
                switch (e.type) {
                    case PhysicsEventType::CollisionEnter:
                        hooks->OnCollisionEnter(collision);
                        break;
                    case PhysicsEventType::TriggerEnter:
                        // An enter is skipped when the other side is gone, which keeps the promise
                        // of a non-null argument. An exit is still passed on, with null, so that a
                        // listener can close what it opened.
                        if (other) hooks->OnTriggerEnter(other);
                        break;
                    case PhysicsEventType::TriggerExit:
                        hooks->OnTriggerExit(other);
                        break;
                }
            } catch (...) {
                m_ctx.Log().LogException(std::current_exception(), std::string(EnumName(e.type)) + " of " +
                                                                       Oradun::ReadableTypeName(typeid(*c)));
            }
            // A handler may have destroyed the collider that this event is for.
            if (FindCollider(e.self) != self) return;
        }
    }
}

// --- Collider ----------------------------------------------------------------

PhysicsScene* Collider::Physics() const {
    return FindPhysics(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    // Needed because a disabled Rigidbody has an empty id as well, which would match an empty
    // m_body in the search below.
    if (m_body.IsNone()) return nullptr;
    // Looks for the body attached at the last sync, not for the nearest one now. Once that
    // Rigidbody is disabled its id no longer matches, and the result is null until the next sync.
    return FindBodyAbove(Object(), [&](const Rigidbody& rb) { return rb.WorldBody() == m_body; });
}

std::optional<PhysicsWorld::Bounds> Collider::Bounds() const {
    PhysicsScene* ps = Physics();
    return ps ? ps->World().GetColliderBounds(m_id) : std::nullopt;
}

std::optional<ColliderDesc> Collider::Describe() const {
    PhysicsScene* ps = Physics();
    return ps ? ps->World().GetCollider(m_id) : std::nullopt;
}

// Changing the centre makes a new world collider, so a ColliderId taken earlier from WorldCollider
// goes stale.
void Collider::SetCenter(const Engine::Vector3& c) {
    center = c;
    Rebuild();
}

void Collider::SetIsTrigger(bool trigger) {
    isTrigger = trigger;
    // Switched in place, so the id survives, unlike with the setters that rebuild.
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetColliderTrigger(m_id, trigger);
}

void Collider::Create() {
    // Set even when there is no shape yet. A MeshCollider that wakes without a mesh has m_made
    // true and no id, and a later SetMesh gets through Rebuild to here and makes the collider.
    m_made = true;
    if (!HasShape()) return;
    PhysicsScene& ps = GetScene().Context().Module<PhysicsScene>();
    ColliderDesc desc;
    FillShape(desc);
    desc.center = center;
    desc.isTrigger = isTrigger;
    desc.layer = Object().Layer();
    desc.enabled = IsActiveAndEnabled();
    desc.pose = {GetTransform().Position(), GetTransform().Rotation(), GetTransform().LossyScale()};
    desc.userData = Id();
    m_id = ps.World().CreateCollider(desc);
    if (m_id.IsNone()) return;  // refused and logged by the world
    // Sync then finds nothing to push for a collider that stays free.
    m_lastPose = desc.pose;
    m_lastLayer = desc.layer;
    // A new world collider starts unattached. With the old body left here after a rebuild, Sync
    // would see no difference and never attach the new one.
    m_body = {};
    ps.Add(*this);
    // Attaches at once to a body above, if one exists by now; otherwise a later sync does it.
    Sync(ps);
}

void Collider::Rebuild() {
    PhysicsScene* ps = Physics();
    // m_made is false before Awake and after OnDestroy, so setters then only store their field. It
    // also stays false for a CharacterController, whose Awake does not go through Create, so its
    // capsule is never remade here.
    if (!ps || !m_made) return;
    if (!m_id.IsNone()) {
        ps->Remove(*this);
        ps->World().DestroyCollider(m_id);
        m_id = {};
    }
    Create();
}

void Collider::Awake() {
    Create();
}

void Collider::OnEnable() {
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) {
        // Brings pose, layer and body up to date first, so the collider does not come on at an old
        // place.
        Sync(*ps);
        ps->World().SetColliderEnabled(m_id, true);
    }
}

void Collider::OnDisable() {
    // Only switched off: it keeps its id and its place in the lists, and syncs go on while it is
    // disabled.
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetColliderEnabled(m_id, false);
}

void Collider::OnDestroy() {
    // Keeps a setter called after destruction from making the collider again.
    m_made = false;
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) {
        ps->Remove(*this);
        ps->World().DestroyCollider(m_id);
    }
    m_id = {};
}

void Collider::Sync(PhysicsScene& ps) {
    // A character's capsule is positioned through its character handle, so a pose pushed from here
    // would compete with Move.
    if (m_isCharacter || m_id.IsNone()) return;
    PhysicsWorld& w = ps.World();
    const SceneObject& o = Object();
    // The layer is remembered only once the world took it, so a refused change is tried again at
    // the next sync.
    if (o.Layer() != m_lastLayer && w.SetColliderLayer(m_id, o.Layer())) m_lastLayer = o.Layer();
    Rigidbody* rb = CanAttach() ? NearestBody(o, w) : nullptr;
    BodyId want = rb ? rb->WorldBody() : BodyId{};
    if (want != m_body || (!m_body.IsNone() && !w.IsValid(m_body))) {
        if (!w.AttachCollider(m_id, want)) want = {};  // refused (a mesh): stays free
        m_body = want;
        // The stored pose was measured in the old frame, world or former body, so being equal to
        // it would mean nothing. Clearing it forces a push in the new frame.
        m_lastPose.reset();
    }
    const Transform& t = GetTransform();
    ColliderPose pose{t.Position(), t.Rotation(), t.LossyScale()};
    // After a refused attachment m_body is empty although rb is set, and the pose must then stay
    // in world space.
    if (!m_body.IsNone() && rb) {
        const Transform& bt = rb->GetTransform();
        const Engine::Quaternion inv = Engine::Quaternion::Inverse(bt.Rotation());
        // Takes the offset first and then undoes the body's rotation. With the body at (5, 0, 0)
        // turned 180 degrees about y and the collider at (7, 1, 0), the offset (2, 1, 0) becomes
        // (-2, 1, 0). Scale is not divided by the body's and stays the full world scale.
        pose.position = inv * (pose.position - bt.Position());
        pose.rotation = inv * pose.rotation;
    }
    // A collider carried along by its body keeps its relative pose, apart from rounding, so a
    // moving body need not push its colliders each step.
    if (m_lastPose && m_lastPose->position == pose.position && m_lastPose->rotation == pose.rotation &&
        m_lastPose->scale == pose.scale)
        return;
    if (w.SetColliderPose(m_id, pose)) m_lastPose = pose;
}

void BoxCollider::SetSize(const Engine::Vector3& s) {
    size = s;
    Rebuild();
}

void BoxCollider::FillShape(ColliderDesc& desc) const {
    desc.shape = ColliderShape::Box;
    desc.size = size;
}

void SphereCollider::SetRadius(float r) {
    radius = r;
    Rebuild();
}

void SphereCollider::FillShape(ColliderDesc& desc) const {
    desc.shape = ColliderShape::Sphere;
    desc.radius = radius;
}

void CapsuleCollider::SetRadius(float r) {
    radius = r;
    Rebuild();
}

// Changing radius and height takes two rebuilds, the first with one new and one old value. If the
// world refuses that mix, m_id is left empty and the second setter's rebuild tries again.
void CapsuleCollider::SetHeight(float h) {
    height = h;
    Rebuild();
}

void CapsuleCollider::FillShape(ColliderDesc& desc) const {
    desc.shape = ColliderShape::Capsule;
    desc.radius = radius;
    desc.height = height;
}

void MeshCollider::SetMesh(std::shared_ptr<const TriangleMesh> m) {
    // A null mesh is allowed: Rebuild removes the old world collider and Create stops at HasShape.
    mesh = std::move(m);
    Rebuild();
}

void MeshCollider::FillShape(ColliderDesc& desc) const {
    desc.shape = ColliderShape::Mesh;
    desc.mesh = mesh;
}

// --- Rigidbody -----------------------------------------------------------------

PhysicsScene* Rigidbody::Physics() const {
    return FindPhysics(*this);
}

// Each enabling makes a fresh body from the fields and the transform; the velocity of an earlier
// one is not carried over. Colliders are not touched here, as they find the body at their next
// sync.
void Rigidbody::OnEnable() {
    PhysicsScene& ps = GetScene().Context().Module<PhysicsScene>();
    BodyDesc desc;
    desc.mass = mass;
    desc.isKinematic = isKinematic;
    desc.useGravity = useGravity;
    desc.position = GetTransform().Position();
    desc.rotation = GetTransform().Rotation();
    desc.userData = Id();
    m_id = ps.World().CreateBody(desc);
    // A refused body is not listed, so neither BeforeStep nor AfterStep runs for it.
    if (m_id.IsNone()) return;
    m_lastPosition = desc.position;
    m_lastRotation = desc.rotation;
    ps.Add(*this);
}

void Rigidbody::OnDisable() {
    // The colliders become free; they attach to the next body above at the next sync.
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) {
        ps->Remove(*this);
        ps->World().DestroyBody(m_id);
    }
    m_id = {};
}

void Rigidbody::BeforeStep(PhysicsWorld& w) {
    const Transform& t = GetTransform();
    const Engine::Vector3 p = t.Position();
    const Engine::Quaternion q = t.Rotation();
    // Equal to the last known pose means that only the physics, or nothing, moved the object, and
    // the world is already right.
    if (p == m_lastPosition && q == m_lastRotation) return;
    // Remembered only on success, so a refused pose is offered again before the next step.
    if (w.SetBodyPose(m_id, p, q)) {
        m_lastPosition = p;
        m_lastRotation = q;
    }
}

void Rigidbody::AfterStep(PhysicsWorld& w) {
    // A kinematic body is led by its transform, so nothing is written back.
    if (isKinematic) return;
    auto p = w.GetBodyPosition(m_id);
    auto q = w.GetBodyRotation(m_id);
    if (!p || !q) return;
    Transform& t = GetTransform();
    t.SetPositionAndRotation(*p, *q);
    // Read back: a parent's transform may round, and the next sync must not
    // take that for a move by other code.
    m_lastPosition = t.Position();
    m_lastRotation = t.Rotation();
}

// The field is stored even without a live body, and the next OnEnable reads it. The same holds for
// the kinematic and gravity setters.
void Rigidbody::SetMass(float m) {
    mass = m;
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetBodyMass(m_id, m);
}

void Rigidbody::SetIsKinematic(bool k) {
    isKinematic = k;
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetBodyKinematic(m_id, k);
}

void Rigidbody::SetUseGravity(bool g) {
    useGravity = g;
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetBodyUseGravity(m_id, g);
}

Engine::Vector3 Rigidbody::Velocity() const {
    PhysicsScene* ps = Physics();
    return ps ? ps->World().GetBodyVelocity(m_id).value_or(Engine::Vector3{}) : Engine::Vector3{};
}

void Rigidbody::SetVelocity(const Engine::Vector3& v) {
    // Without a live body the value is dropped, as no field keeps it; the angular setter works
    // alike.
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetBodyVelocity(m_id, v);
}

Engine::Vector3 Rigidbody::AngularVelocity() const {
    PhysicsScene* ps = Physics();
    return ps ? ps->World().GetBodyAngularVelocity(m_id).value_or(Engine::Vector3{}) : Engine::Vector3{};
}

void Rigidbody::SetAngularVelocity(const Engine::Vector3& w) {
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SetBodyAngularVelocity(m_id, w);
}

bool Rigidbody::IsSleeping() const {
    PhysicsScene* ps = Physics();
    return ps && ps->World().IsBodySleeping(m_id);
}

void Rigidbody::Sleep() {
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().SleepBody(m_id);
}

void Rigidbody::WakeUp() {
    if (PhysicsScene* ps = Physics(); ps && !m_id.IsNone()) ps->World().WakeBody(m_id);
}

// --- CharacterController ---------------------------------------------------------

void CharacterController::Awake() {
    // Replaces the base version entirely: the capsule comes with the world character and not from
    // Create.
    PhysicsScene& ps = GetScene().Context().Module<PhysicsScene>();
    CharacterDesc desc;
    desc.position = GetTransform().Position();
    desc.center = center;
    desc.radius = radius;
    desc.height = height;
    desc.slopeLimit = slopeLimit;
    desc.stepOffset = stepOffset;
    desc.skinWidth = skinWidth;
    desc.layer = Object().Layer();
    desc.userData = Id();
    m_character = ps.World().CreateCharacter(desc);
    if (m_character.IsNone()) return;
    // Held off until OnEnable, so a controller that wakes disabled does not take part.
    ps.World().SetCharacterEnabled(m_character, false);
    // Storing the capsule's id in the inherited field lets FindCollider, and with it event
    // delivery, treat the controller like other colliders. It has to precede Add, which uses it as
    // the key.
    m_id = ps.World().CharacterCollider(m_character);
    m_lastPosition = desc.position;
    ps.Add(*this);
}

void CharacterController::OnEnable() {
    PhysicsScene* ps = Physics();
    if (!ps || m_character.IsNone()) return;
    // Picks up a move made while the controller was off, before the capsule is switched on.
    if (GetTransform().Position() != m_lastPosition) {
        m_lastPosition = GetTransform().Position();
        ps->World().SetCharacterPosition(m_character, m_lastPosition);
    }
    ps->World().SetCharacterEnabled(m_character, true);
}

void CharacterController::OnDisable() {
    if (PhysicsScene* ps = Physics(); ps && !m_character.IsNone())
        ps->World().SetCharacterEnabled(m_character, false);
}

void CharacterController::OnDestroy() {
    if (PhysicsScene* ps = Physics(); ps && !m_character.IsNone()) {
        // The capsule is not destroyed by its own id; it belongs to the character, and both ids
        // are cleared afterwards.
        ps->Remove(*this);
        ps->World().DestroyCharacter(m_character);
    }
    m_character = {};
    m_id = {};
}

uint32_t CharacterController::Move(const Engine::Vector3& motion) {
    PhysicsScene* ps = Physics();
    if (!ps || m_character.IsNone() || !IsActiveAndEnabled()) return CollidedNone;
    PhysicsWorld& w = ps->World();
    Transform& t = GetTransform();
    // Moved by other code since the last move: teleport first.
    if (t.Position() != m_lastPosition) w.SetCharacterPosition(m_character, t.Position());
    // Uses the frame's delta time and not the fixed step, so Move is meant to be called per frame.
    const uint32_t flags = w.MoveCharacter(m_character, motion, GetScene().Context().Clock().DeltaTime());
    if (auto p = w.GetCharacterPosition(m_character)) t.SetPosition(*p);
    // Read back from the transform, not taken from the world: rounding under a parent would
    // otherwise look like a move by other code and cause a teleport at the next call.
    m_lastPosition = t.Position();
    return flags;
}

bool CharacterController::IsGrounded() const {
    PhysicsScene* ps = Physics();
    return ps && ps->World().IsCharacterGrounded(m_character);
}

Engine::Vector3 CharacterController::Velocity() const {
    PhysicsScene* ps = Physics();
    return ps ? ps->World().GetCharacterVelocity(m_character).value_or(Engine::Vector3{}) : Engine::Vector3{};
}

void CharacterController::SetHitHandler(PhysicsWorld::CharacterHitHandler handler) {
    // The handler is not kept in the component, so one set before Awake has made the character is
    // lost.
    if (PhysicsScene* ps = Physics(); ps && !m_character.IsNone())
        ps->World().SetCharacterHitHandler(m_character, std::move(handler));
}

// --- registration -------------------------------------------------------------------

void RegisterPhysicsComponents(Engine::ComponentRegistry& types) {
    // The strings are the names by which templates refer to types and fields, so renaming one
    // breaks the templates that use it.
    types.Register<BoxCollider>(
        "BoxCollider", {Field("center", &BoxCollider::center), Field("isTrigger", &BoxCollider::isTrigger),
                        Field("size", &BoxCollider::size)});
    types.Register<SphereCollider>("SphereCollider", {Field("center", &SphereCollider::center),
                                                      Field("isTrigger", &SphereCollider::isTrigger),
                                                      Field("radius", &SphereCollider::radius)});
    types.Register<CapsuleCollider>(
        "CapsuleCollider",
        {Field("center", &CapsuleCollider::center), Field("isTrigger", &CapsuleCollider::isTrigger),
         Field("radius", &CapsuleCollider::radius), Field("height", &CapsuleCollider::height)});
    types.Register<Rigidbody>("Rigidbody",
                              {Field("mass", &Rigidbody::mass), Field("isKinematic", &Rigidbody::isKinematic),
                               Field("useGravity", &Rigidbody::useGravity)});
    // The inherited isTrigger is left out because Awake does not read it for a character.
    types.Register<CharacterController>(
        "CharacterController",
        {Field("center", &CharacterController::center), Field("radius", &CharacterController::radius),
         Field("height", &CharacterController::height), Field("slopeLimit", &CharacterController::slopeLimit),
         Field("stepOffset", &CharacterController::stepOffset),
         Field("skinWidth", &CharacterController::skinWidth)});
}

}  // namespace Oradun::Physics
