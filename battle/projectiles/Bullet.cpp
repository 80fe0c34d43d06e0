/*
 * Flies a shot on this client from the moment its item is attached until it goes off, and looks
 * for what it strikes on the way. DoUpdate moves it from the update queue, while a repeating timer
 * casts rays over the path covered since the last check; both lead to OnHit or Explosion, and
 * m_bExplosion lets only one explosion through per launch. LaunchReset clears that state for each
 * new flight of a pooled object, and OnAttachItem then supplies direction, hit mask and speed. For
 * the local player's own shots the explosion is also reported through the avatar. The rocket
 * variants ride on a rigid body and rewrite its velocity before running the base update.
 */
#include "battle/projectiles/Bullet.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "app/helpers/UpdateQueue.h"
#include "battle/player/Player.h"
#include "battle/remote/ForeignPlayer.h"
#include "battle/views/TankView.h"
#include "battle/weapons/WeaponController.h"
#include "client/game/Bullet.h"
#include "client/game/MyItem.h"
#include "client/game/NetGame.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/core/WireMath.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/trail/TrailRenderer.h"

namespace LevelObjects::Bullets {

using Oradun::Engine::Field;
using Oradun::Engine::Quaternion;
using Oradun::Physics::Collider;
using Oradun::Physics::Rigidbody;
using EItemStates = MMO::Common::Events::EItemStates;

namespace {

constexpr const char* kCheckCall = "CheckBulletCollision";

// Turns a comma-separated list of layer numbers into a bit mask: "8,21" gives 0x200100. Each part
// has its own try block, so a part that is no number, or lies outside 0 to 31, is dropped without
// losing the others.
Oradun::Physics::LayerMask ParseMask(const std::string& text) {
    Oradun::Physics::LayerMask mask = 0;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        try {
            const int layer = std::stoi(part);
            if (layer >= 0 && layer < 32) mask |= 1u << layer;
        } catch (...) {
        }
    }
    return mask;
}

// The item view on the collider's object, else on its parent.
ItemView* ViewOnCollider(Collider* col) {
    if (!col) return nullptr;
    if (auto* v = col->Object().GetComponent<ItemView>()) return v;
    // Goes one level up and no further. A collider nested deeper gives null, which OnHit takes as
    // scenery: a SIMPLE shot goes off on it, a MINE ignores it.
    auto* parent = col->Object().GetTransform().Parent();
    return parent ? parent->Object().GetComponent<ItemView>() : nullptr;
}

// The centre of the robot's body renderer's mesh bounds; the body's origin
// without a mesh, the view's centre without a loaded body.
Oradun::Engine::Vector3 BodyCentre(ItemView& robot) {
    TankView* view = robot.View();
    if (!view || !view->m_bodyRenderer) return robot.GetCenter();
    auto* mesh = view->m_bodyRenderer->Object().GetComponent<Oradun::Engine::Render::MeshRenderer>();
    if (mesh && mesh->GetMesh())
        return view->m_bodyRenderer->TransformPoint(mesh->GetMesh()->LocalBounds().Center());
    return view->m_bodyRenderer->Position();
}

}  // namespace

// A member shared by the three types is named again in each list, as m_mask and m_destroyDelay
// are, so a change to a shared field has to be made in all of them.
void Bullet::Register(Oradun::Engine::ComponentRegistry& types) {
    types.Register<Bullet>(
        "Bullet",
        {Field("m_mask", &Bullet::m_maskLayers), Field("m_explosionEffect", &Bullet::m_explosionEffectName),
         Field("m_hitExplosionEffect", &Bullet::m_hitExplosionEffectName),
         Field("m_destroyDelay", &Bullet::m_destroyDelay),
         Field("m_destroyOnCollision", &Bullet::m_destroyOnCollision),
         Field("m_createExplosionOnEndTime", &Bullet::m_createExplosionOnEndTime)});
    types.Register<BulletMLRS>("BulletMLRS",
                               {Field("m_mask", &BulletMLRS::m_maskLayers),
                                Field("m_explosionEffect", &BulletMLRS::m_explosionEffectName),
                                Field("m_destroyDelay", &BulletMLRS::m_destroyDelay),
                                Field("m_destroyOnCollision", &BulletMLRS::m_destroyOnCollision),
                                Field("m_gravityDelayTime", &BulletMLRS::m_gravityDelayTime),
                                Field("m_gravity", &BulletMLRS::m_gravity)});
    types.Register<BulletPatriot>(
        "BulletPatriot",
        {Field("m_mask", &BulletPatriot::m_maskLayers),
         Field("m_explosionEffect", &BulletPatriot::m_explosionEffectName),
         Field("m_destroyDelay", &BulletPatriot::m_destroyDelay),
         Field("m_destroyOnCollision", &BulletPatriot::m_destroyOnCollision),
         Field("m_upDelay", &BulletPatriot::m_upDelay), Field("m_upPower", &BulletPatriot::m_upPower),
         Field("m_homingDelay", &BulletPatriot::m_homingDelay),
         Field("m_homingPower", &BulletPatriot::m_homingPower),
         Field("m_distanceToLower", &BulletPatriot::m_distanceToLower),
         Field("m_distanceNoPhysics", &BulletPatriot::m_distanceNoPhysics)});
}

Bullet::Bullet() = default;
// The queue was handed a bare this pointer, so a shot destroyed while still queued has to take
// itself out first.
Bullet::~Bullet() {
    LeaveQueue();
}

// Checks membership first, so detach, end and destruction can each call it in whatever order they
// come.
void Bullet::LeaveQueue() {
    if (Utils::UpdateQueue::IsUpdating(this)) Utils::UpdateQueue::RemoveFromUpdateQueue(this);
}

// Resolves the configured names to pointers once. An empty name or a missing child leaves the
// effect null, which is why later uses test for it.
void Bullet::Awake() {
    ItemView::Awake();
    auto& t = GetTransform();
    auto find = [&](const std::string& name) -> Oradun::Engine::ParticleSystemComponent* {
        auto* child = name.empty() ? nullptr : t.Find(name);
        return child ? child->Object().GetComponent<Oradun::Engine::ParticleSystemComponent>() : nullptr;
    };
    m_viewEffect = find(m_viewEffectName);
    m_trailEffect = find(m_trailEffectName);
    // An empty list keeps the mask's default. A list without one usable number gives 0 instead,
    // and the rays then hit only what OnAttachItem adds.
    if (!m_maskLayers.empty()) m_mask = ParseMask(m_maskLayers);
    auto& store = GetScene().Context().Module<Oradun::Engine::AssetStore>();
    if (!m_explosionEffectName.empty()) m_explosionEffect = store.LoadTemplate(m_explosionEffectName);
    if (!m_hitExplosionEffectName.empty())
        m_hitExplosionEffect = store.LoadTemplate(m_hitExplosionEffectName);
    m_pool = Object().GetComponent<Battle::ObjectInPool>();
}

float Bullet::Now() const {
    return GetScene().Context().Clock().Time();
}

// Null both without an item and with an item of another kind, so callers test the result once for
// both cases.
MMO::Client::Vantor::Items::Bullet* Bullet::BulletItem() const {
    return dynamic_cast<MMO::Client::Vantor::Items::Bullet*>(m_item.get());
}

// Falls back to LINE when the item, its row or the column is absent, so callers need no check of
// their own.
EBulletTrajectory Bullet::Trajectory() const {
    auto* b = BulletItem();
    const auto& row = b ? b->DbRecord() : nullptr;
    return row && row->trajectory_id ? EBulletTrajectory(row->trajectory_id->Value())
                                     : EBulletTrajectory::LINE;
}

EBulletType Bullet::Type() const {
    auto* b = BulletItem();
    const auto& row = b ? b->DbRecord() : nullptr;
    return row && row->bullet_type_id ? EBulletType(row->bullet_type_id->Value()) : EBulletType::SIMPLE;
}

// Without a row or a speed value this is 0, and the shot stays where it is.
float Bullet::Speed() const {
    auto* b = BulletItem();
    const auto& row = b ? b->DbRecord() : nullptr;
    return row && row->speed ? float(row->speed->Value()) : 0.0f;
}

bool Bullet::IsMine() const {
    return m_item && m_item->IsMine();
}

Bullet::Vector3 Bullet::Forward() const {
    return GetTransform().Forward();
}

// A direction shorter than about 1e-6 gives no usable rotation, so the shot then keeps the facing
// it had.
void Bullet::Face(const Vector3& dir) {
    if (dir.SqrMagnitude() > 1e-12f) GetTransform().SetRotation(Quaternion::LookRotation(dir.Normalized()));
}

// Follows the item's user data to its scene object and from there to the view. Null when a link in
// that chain is absent.
ItemView* Bullet::ViewOf(const MMO::Client::Vantor::Item& item) const {
    auto& ctx = GetScene().Context();
    const Core::ItemUserData* link = Core::Game::Of(ctx).UserDataOf(item);
    auto* obj = link ? GetScene().Find(link->m_vantorObject) : nullptr;
    return obj ? obj->GetComponent<ItemView>() : nullptr;
}

// Arms the first flight directly; for a pooled shot each later wake arms the next one through the
// subscription.
void Bullet::OnStart() {
    if (m_pool) m_awakeSub = m_pool->onAwake.AddListener([this](bool awake) { OnAwakeFromPool(awake); });
    LaunchReset();
}

// The subscription goes first, so that a pool event can no longer restart the timer stopped below.
void Bullet::OnEnd() {
    m_awakeSub.Reset();
    StopHitCheck();
    LeaveQueue();
}

// Every value left from the previous flight is overwritten here. With m_bExplosion still set, a
// reused shot would neither move nor go off; with the old m_oldCheckPos, its first ray would start
// where the last flight ended.
void Bullet::LaunchReset() {
    m_bExplosion = false;
    m_fStartTime = Now();
    m_vStartPos = m_oldCheckPos = GetTransform().Position();
    m_fOldUpdateTime = Now();
    // Zero stands for "no target point chosen yet"; DoUpdate picks one while the squared length is
    // below 1.
    m_startTargetPos = {};
    // The owner and the call name together identify the timer, and StopHitCheck has to pass the
    // same pair to cancel it.
    GetScene().Context().Timers().InvokeRepeating(Owner(), kCheckCall, 0.0f, kCheckPeriod,
                                                  [this] { CheckBulletCollision(); });
}

void Bullet::StopHitCheck() {
    GetScene().Context().Timers().CancelInvoke(Owner(), kCheckCall);
}

// A shot going back to sleep must stop its timer, or it would go on casting rays from the pool.
void Bullet::OnAwakeFromPool(bool bAwake) {
    if (bAwake)
        LaunchReset();
    else
        StopHitCheck();
}

// Overwrites both velocities, since a reused body may still carry the motion and spin of its last
// flight. The direction comes from the item, not from the transform.
void Bullet::LaunchBody(Rigidbody& body) {
    auto* b = BulletItem();
    body.SetIsKinematic(true);
    body.SetIsKinematic(false);
    body.SetVelocity(b ? Oradun::Engine::FromWire(b->StartForward) * Speed() : Vector3{});
    body.SetAngularVelocity({});
}

void Bullet::OnAttachItem() {
    auto* b = BulletItem();
    if (!b) return;
    Face(Oradun::Engine::FromWire(b->StartForward));
    // Taken again because the object may have been moved since LaunchReset; the first ray would
    // otherwise sweep from the old place.
    m_oldCheckPos = GetTransform().Position();
    if (auto caster = b->Caster())
        if (ItemView* view = ViewOf(*caster)) view->OnCastBullet(*b);
    // Other players' shots also test the local player's hit box, while own shots do not get that
    // layer added. An own shot whose m_mask already holds the layer is caught later by the Player
    // test in CheckBulletCollision.
    m_flightMask = m_mask | (IsMine() ? 0u : 1u << kLocalHitBoxLayer);
    // A GRENATE is carried by its body alone: DoUpdate only watches its life time and the ray
    // check skips it.
    if (Trajectory() == EBulletTrajectory::GRENATE) {
        if (auto* body = Object().GetComponent<Rigidbody>()) LaunchBody(*body);
    }
    Utils::UpdateQueue::AddToUpdateQueue(this);
    // Gives the particles the shot's own world velocity so that they keep pace with it. It reads
    // Forward(), so Face has to come before it.
    const Vector3 v = Forward() * Speed();
    for (auto* fx : {m_viewEffect, m_trailEffect}) {
        if (!fx) continue;
        auto& vol = fx->System().velocityOverLifetime;
        vol.enabled = true;
        vol.x = v.x, vol.y = v.y, vol.z = v.z;
        vol.space = Oradun::Engine::ParticleSystemSimulationSpace::World;
    }
    // Restores the emission that BulletMLRS::Explosion sets to 0, without which a reused shot
    // would fly with no view effect.
    if (m_viewEffect) m_viewEffect->System().emission.rateOverTimeMultiplier = 1.0f;
}

// A shot whose item goes away early goes off where it is; after an earlier explosion that call
// returns at once. Explosion leaves the shot in the queue, so it is taken out here.
void Bullet::OnDetachItem() {
    Explosion(GetTransform().Position());
    LeaveQueue();
}

// The second way into OnHit, next to the rays, and the one a GRENATE depends on. Without contact
// points the shot's own position serves as the hit point.
void Bullet::OnCollision(const Oradun::Physics::Collision& col) {
    OnHit(col.collider, col.contacts.empty() ? GetTransform().Position() : col.contacts.front().point);
}

// The guard's early return does not touch m_fOldUpdateTime, so the next step makes up for the time
// skipped: 0.2 s at speed 50 becomes one step of 10 units.
void Bullet::DoUpdate() {
    auto* b = BulletItem();
    auto& game = Core::Game::Of(GetScene().Context());
    if (m_fStartTime < 0.0f || m_bExplosion || !b || !b->DbRecord() || !game.Rules ||
        !game.Rules->LocalPlayer())
        return;
    const float now = Now();
    const float fDt = now - m_fOldUpdateTime;
    const float elapsed = now - m_fStartTime;
    const auto& row = *b->DbRecord();
    // A row without a life time gives 0, so the shot goes off on its first update.
    const float lifeTime = row.life_time ? float(row.life_time->Value()) : 0.0f;
    auto& t = GetTransform();
    if (elapsed >= lifeTime) {
        Explosion(t.Position());
    } else if (Trajectory() == EBulletTrajectory::GRENATE) {
        return;
    } else {
        auto target = b->Target.lock();
        ItemView* targetView = target && !target->IsDestroyed ? ViewOf(*target) : nullptr;
        if (target) {
            if (targetView) {
                const float speed = Speed();
                switch (Trajectory()) {
                    case EBulletTrajectory::NUKE_MISSLE:
                        // Runs on the first pass only and puts the shot high above the target,
                        // which can then move without dragging it along. m_oldCheckPos moves too,
                        // to just above the shot, or the next ray would be as long as the way from
                        // the muzzle to the sky.
                        if (m_startTargetPos.SqrMagnitude() < 1.0f) {
                            const Vector3 at = targetView->GetTransform().Position();
                            m_oldCheckPos = at + Vector3{0.0f, kNukeHeight + 0.1f, 0.0f};
                            m_startTargetPos = at + Vector3{0.0f, kNukeHeight, 0.0f};
                            t.SetPosition(m_startTargetPos);
                        }
                        t.SetPosition(t.Position() + Vector3::Down() * (speed * fDt));
                        Face(Vector3::Down());
                        // Ends the fall by height even where the rays have found no ground.
                        if (t.Position().y < kNukeGround) Explosion(t.Position());
                        break;
                    case EBulletTrajectory::MORTA: {
                        // The aim point is fixed on the first pass, so a target that moves on can
                        // escape, unlike with HOMING_MISSILES.
                        if (m_startTargetPos.SqrMagnitude() < 1.0f)
                            m_startTargetPos = targetView->GetTransform().Position();
                        const Vector3 to = m_startTargetPos - t.Position();
                        const Vector3 dir = to.Normalized();
                        // Distance is measured on the ground plane, so the shot's height does not
                        // delay the switch to the final approach.
                        const float d = Vector3{to.x, 0.0f, to.z}.Magnitude();
                        if (d > kHomingCloseDistance) {
                            // Halfway between straight up and the target direction. A level
                            // direction (1,0,0) gives (0.71,0.71,0), a climb at 45 degrees; a
                            // steeper downward direction flattens the climb but cannot turn it
                            // into a descent, as the sum's y stays at 0 or above.
                            const Vector3 up = (Vector3::Up() + dir).Normalized();
                            t.SetPosition(t.Position() + up * (speed * fDt));
                            Face(up);
                        } else {
                            const float frame = GetScene().Context().Clock().DeltaTime();
                            // The turn towards the target sharpens as the distance shrinks: at the
                            // limit the weight is 0, and 20 units inside it with a 0.02 s frame it
                            // is 0.4. Facing the step afterwards makes the turn add up from frame
                            // to frame.
                            const Vector3 v =
                                Vector3::Lerp(Forward(), dir, (kHomingCloseDistance - d) * frame);
                            const Vector3 step = v * (speed * fDt);
                            t.SetPosition(t.Position() + step);
                            Face(step);
                        }
                        break;
                    }
                    case EBulletTrajectory::HOMING_MISSILES:
                        // BulletPatriot has its own version, which steers the body's velocity
                        // instead of setting the position.
                        OnUpdateHomingMissiles(*targetView, fDt);
                        break;
                    default:
                        break;
                }
            }
        } else if (!MovedByBody()) {
            t.SetPosition(t.Position() + Forward() * (Speed() * fDt));
        }
    }
    // A mine passes through the movement above like other shots and is then put back at its launch
    // position, so it does not drift. It is hidden when the local player belongs to another team.
    if (Type() == EBulletType::MINE && !m_bExplosion) {
        ItemView* local = dynamic_cast<ItemView*>(game.Rules->LocalPlayer());
        auto localItem = local ? local->BoundItem() : nullptr;
        if (localItem && localItem->Team() != b->Team()) Object().SetActive(false);
        t.SetPosition(m_vStartPos);
    }
    m_fOldUpdateTime = now;
}

// The same climb and approach as MORTA, but worked out anew from the target's present place. It
// heads for the target's centre while measuring the distance to its origin on the ground plane.
void Bullet::OnUpdateHomingMissiles(ItemView& target, float fDt) {
    auto& t = GetTransform();
    const Vector3 dir = (target.GetCenter() - t.Position()).Normalized();
    const Vector3 flat = target.GetTransform().Position() - t.Position();
    const float d = Vector3{flat.x, 0.0f, flat.z}.Magnitude();
    const float speed = Speed();
    if (d > kHomingCloseDistance) {
        const Vector3 up = (Vector3::Up() + dir).Normalized();
        t.SetPosition(t.Position() + up * (speed * fDt));
        Face(up);
    } else {
        const float frame = GetScene().Context().Clock().DeltaTime();
        const Vector3 v = Vector3::Lerp(Forward(), dir, (kHomingCloseDistance - d) * frame);
        const Vector3 step = v * (speed * fDt);
        t.SetPosition(t.Position() + step);
        Face(step);
    }
}

// Casts a ray over the stretch flown since the last check, so a fast shot cannot skip a thin wall:
// at speed 100, checks 0.05 s apart cover 5 units each. The ray runs along Forward(), so code that
// moves the shot has to keep its facing in line with the motion.
void Bullet::CheckBulletCollision() {
    if (!m_item || Trajectory() == EBulletTrajectory::GRENATE) return;
    auto* physics = GetScene().Context().FindModule<Oradun::Physics::PhysicsScene>();
    const Vector3 pos = GetTransform().Position();
    const float length = Vector3::Distance(m_oldCheckPos, pos);
    if (physics && length > 0.0f) {
        if (auto hit = physics->World().Raycast(m_oldCheckPos, Forward(), length, m_flightMask)) {
            Collider* col = physics->FindCollider(hit->collider);
            const bool ignored =
                IsMine() && col && col->Object().GetComponentInParent<LevelObjects::Player>(true) != nullptr;
            // The shield shows its reaction before the hit is judged, even for a hit that is then
            // ignored.
            if (col && hit->layer == kShieldLayer)
                if (auto* absorb = col->Object().GetComponent<HitAbsorb>())
                    absorb->OnHitExplosion(hit->point, hit->normal);
            if (!ignored) OnHit(col, hit->point);
        }
    }
    m_oldCheckPos = GetTransform().Position();
}

void Bullet::OnHit(Collider* col, const Vector3& vPos) {
    auto* b = BulletItem();
    if (!b) return;
    // Such a grenade survives its contacts and goes off when its life time ends in DoUpdate.
    if (Trajectory() == EBulletTrajectory::GRENATE && !m_destroyOnCollision) return;
    switch (Type()) {
        case EBulletType::SIMPLE: {
            ItemView* view = ViewOnCollider(col);
            // Keeps a shot from going off on its own shooter. The test for a bound item comes
            // first, so a shot without a caster does not match a view without an item.
            if (view && view->BoundItem() && b->Caster() == view->BoundItem()) return;
            // Only a struck item view gets this extra effect, turned back against the flight;
            // scenery gets just the explosion's own.
            if (view && m_hitExplosionEffect)
                if (auto* factory = GetScene().Context().FindModule<Battle::Factory>())
                    factory->SpawnEffect(m_hitExplosionEffect, vPos,
                                         Quaternion::LookRotation(Forward() * -1.0f), kHitEffectRelease);
            Explosion(vPos);
            break;
        }
        case EBulletType::MINE: {
            ItemView* view = ViewOnCollider(col);
            // Scenery, views without an item and the mine's own team do not set it off. It
            // explodes at its own position, not at the contact point.
            if (!view || !view->BoundItem() || view->BoundItem()->Team() == b->Team()) return;
            Explosion(GetTransform().Position());
            break;
        }
        default:
            break;
    }
}

// Placed one unit back along the flight so that it does not sit inside the surface: a hit at z =
// 10 flying along +z shows at z = 9.
void Bullet::SpawnExplosionEffect(const Vector3& vPos) {
    if (!m_explosionEffect) return;
    if (auto* factory = GetScene().Context().FindModule<Battle::Factory>())
        factory->SpawnEffect(m_explosionEffect, vPos - Forward(), Quaternion::Euler(90.0f, 0.0f, 0.0f),
                             kExplosionEffectRelease);
}

// A targetItemId of -1 names no particular item. IsMine is checked by the explosion code before it
// gets here, so a client reports its own shots only.
void Bullet::Report(const Vector3& pos, int32_t targetItemId) {
    auto* b = BulletItem();
    auto* net = Core::Game::Of(GetScene().Context()).GetNetGame();
    if (!b || !net || !net->Avatar()) return;
    net->Avatar()->TryCreateExplosion(Oradun::Engine::ToWire(pos), b->Id(), targetItemId, b->WeaponDbId);
}

// Stops the trail's drift and makes its live particles transparent. GetParticles fills a local
// array, so the new colours take effect only once SetParticles hands them back.
void Bullet::FadeTrail() {
    if (!m_trailEffect) return;
    auto& sys = m_trailEffect->System();
    sys.velocityOverLifetime.x = sys.velocityOverLifetime.y = sys.velocityOverLifetime.z = 0.0f;
    sys.velocityOverLifetime.space = Oradun::Engine::ParticleSystemSimulationSpace::World;
    std::array<Oradun::Engine::Particle, kMaxParticleEdits> live;
    const int n = sys.GetParticles(live);
    for (int i = 0; i < n; ++i) live[size_t(i)].startColor = {0.0f, 0.0f, 0.0f, 0.0f};
    sys.SetParticles(std::span<const Oradun::Engine::Particle>(live.data(), size_t(n)));
}

void Bullet::Explosion(const Vector3& vPos) {
    if (m_bExplosion) return;
    // Despite its name the flag governs the effect of every explosion that comes through here,
    // hits included.
    if (m_createExplosionOnEndTime) SpawnExplosionEffect(vPos);
    if (IsMine()) {
        if (Trajectory() == EBulletTrajectory::GRENATE)
            ExplosionGrenate(vPos);
        else
            Report(vPos, -1);
    }
    StopHitCheck();
    m_bExplosion = true;
    FadeTrail();
}

// Reports one explosion for each living enemy robot in the radius that has a clear line to pos.
// With none, or with no radius in the row, a single report without a target still goes out.
void Bullet::ExplosionGrenate(const Vector3& pos) {
    auto* b = BulletItem();
    auto& ctx = GetScene().Context();
    auto* physics = ctx.FindModule<Oradun::Physics::PhysicsScene>();
    const float radius = b && b->DbRecord() && b->DbRecord()->explosion_radius
                             ? float(b->DbRecord()->explosion_radius->Value())
                             : 0.0f;
    bool reported = false;
    if (physics && radius > 0.0f) {
        auto& game = Core::Game::Of(ctx);
        ItemView* local = game.Rules ? dynamic_cast<ItemView*>(game.Rules->LocalPlayer()) : nullptr;
        const auto localItem = local ? local->BoundItem() : nullptr;
        std::set<int32_t> done;
        for (auto id : physics->World().OverlapSphere(pos, radius, m_flightMask)) {
            Collider* col = physics->FindCollider(id);
            Rigidbody* body = col ? col->AttachedRigidbody() : nullptr;
            auto* robot = body ? body->Object().GetComponentInParent<ForeignPlayer>(true) : nullptr;
            const auto item = robot ? robot->BoundItem() : nullptr;
            if (!item || item->State != EItemStates::Idle) continue;
            if (localItem && localItem->Team() == item->Team()) continue;
            // A robot can have several colliders in the sphere. Its id is recorded before the line
            // test, so a robot is tested and reported at most once.
            if (!done.insert(item->Id()).second) continue;
            const Vector3 centre = BodyCentre(*robot);
            // The sphere can touch a robot whose centre lies outside it: with the centre 6 units
            // away and a radius of 5, the ray below stops after 5.
            const Vector3 to = centre - pos;
            // Up to the robot only: geometry behind it does not hide it.
            const float length = std::min(to.Magnitude(), radius);
            if (!physics->World().Raycast(pos, to, length, kDefaultMask)) {
                Report(pos, item->Id());
                reported = true;
            }
        }
    }
    if (!reported) Report(pos, -1);
}

// --- BulletMLRS ---

void BulletMLRS::Awake() {
    Bullet::Awake();
    m_trail = Object().GetComponentInChildren<Oradun::Render::TrailRenderer>(true);
    m_roketView = m_roketViewName.empty() ? nullptr : GetTransform().Find(m_roketViewName);
}

// Explosion switches the trail's generation off, so it has to be on again before the next flight.
void BulletMLRS::OnAwakeFromPool(bool bAwake) {
    Bullet::OnAwakeFromPool(bAwake);
    if (m_trail) m_trail->m_enableGeneration = true;
}

void BulletMLRS::OnAttachItem() {
    Bullet::OnAttachItem();
    auto* b = BulletItem();
    if (!b) return;
    Face(Oradun::Engine::FromWire(b->StartForward));
    m_rigid = Object().GetComponent<Rigidbody>();
    // The base launches the body for GRENATE only; these shots fly on it with any trajectory.
    if (m_rigid) LaunchBody(*m_rigid);
    // Shown again because the last flight's explosion hid it.
    if (m_roketView) m_roketView->Object().SetActive(true);
}

// Keeps the direction physics has given the body but sets its length back to Speed(): (30,-40,0)
// at speed 60 becomes (36,-48,0). Outside forces therefore bend the path without changing the
// pace. A body nearly at rest has no direction and is left alone.
void BulletMLRS::TurnAndRescale() {
    if (!m_rigid) return;
    const Vector3 v = m_rigid->Velocity();
    if (m_roketView && v.SqrMagnitude() > 1e-12f)
        m_roketView->SetRotation(Quaternion::LookRotation(v.Normalized()));
    if (v.SqrMagnitude() > 1e-12f) m_rigid->SetVelocity(v.Normalized() * Speed());
}

void BulletMLRS::DoUpdate() {
    TurnAndRescale();
    // m_gravity is added once per update, after the rescale, and the next rescale turns it into a
    // pure change of direction. It is a velocity step per update, not per second.
    if (m_rigid && m_fStartTime >= 0.0f && Now() - m_fStartTime > m_gravityDelayTime)
        m_rigid->SetVelocity(m_rigid->Velocity() + m_gravity);
    Bullet::DoUpdate();
}

void BulletMLRS::OnHit(Collider* col, const Vector3& vPos) {
    // Without m_destroyOnCollision contacts are ignored and the shot lasts until its life time or
    // its item ends.
    if (!m_destroyOnCollision) return;
    if (col && col->Object().Layer() != 0)
        GetScene().Context().Log().LogFormat("Collide with layer={}", col->Object().Layer());
    Bullet::OnHit(col, vPos);
}

// Replaces the base version and does not call it, so it has to stop the hit check and set
// m_bExplosion itself. The effect appears whatever m_createExplosionOnEndTime says, and own shots
// use the area search with any trajectory.
void BulletMLRS::Explosion(const Vector3& vPos) {
    if (m_bExplosion) return;
    if (m_roketView) m_roketView->Object().SetActive(false);
    if (m_trail) m_trail->m_enableGeneration = false;
    SpawnExplosionEffect(vPos);
    if (IsMine()) ExplosionGrenate(vPos);
    StopHitCheck();
    m_bExplosion = true;
    if (m_viewEffect) {
        auto& sys = m_viewEffect->System();
        std::array<Oradun::Engine::Particle, kMaxParticleEdits> live;
        const int n = sys.GetParticles(live);
        // No life time left ends the live particles, and the zero rate below keeps new ones from
        // coming until OnAttachItem sets it back.
        for (int i = 0; i < n; ++i) live[size_t(i)].remainingLifetime = 0.0f;
        sys.SetParticles(std::span<const Oradun::Engine::Particle>(live.data(), size_t(n)));
        sys.emission.rateOverTimeMultiplier = 0.0f;
    }
    FadeTrail();
}

// --- BulletPatriot ---

void BulletPatriot::DoUpdate() {
    TurnAndRescale();
    if (m_rigid && m_fStartTime >= 0.0f) {
        const float since = Now() - m_fStartTime;
        // The lift works only between the two delays: with 0.2 and 0.8 s it pushes upwards in that
        // span, and homing takes over after 0.8 s.
        if (since > m_upDelay && since < m_homingDelay)
            m_rigid->SetVelocity(m_rigid->Velocity() + Vector3::Up() * m_upPower);
    }
    // Comes last, since it checks the life time and calls the homing step, which builds on the
    // velocity set above.
    Bullet::DoUpdate();
}

void BulletPatriot::OnUpdateHomingMissiles(ItemView& target, float fDt) {
    if (!m_rigid || m_fStartTime < 0.0f || Now() - m_fStartTime <= m_homingDelay) return;
    Vector3 to = target.GetCenter() - GetTransform().Position();
    Vector3 flat{to.x, 0.0f, to.z};
    const float d = flat.Magnitude();
    to = to.Normalized();
    flat = flat.Normalized();
    const Vector3 v = m_rigid->Velocity();
    const float speed = Speed();
    // Far off, or more than 20 degrees off course, the shot steers level; nearer and lined up, it
    // sinks towards the target's centre; inside m_distanceNoPhysics it flies straight at it. With
    // limits of 40 and 10, 50 units steers level, 30 units at 5 degrees sinks and 8 units goes
    // direct. The angle uses the whole velocity, so a steep climb counts as off course.
    if (d > m_distanceNoPhysics && (Vector3::Angle(flat, v) > 20.0f || d > m_distanceToLower))
        m_rigid->SetVelocity(Vector3::Lerp(v, flat * speed, m_homingPower * fDt));
    else if (d < m_distanceNoPhysics)
        m_rigid->SetVelocity(to * speed);
    else
        m_rigid->SetVelocity(Vector3::Lerp(v, to * speed, m_homingPower * fDt));
}

}  // namespace LevelObjects::Bullets
