/*
 * Runs a prop's behaviour as one routine, chosen by mode on enable, and ends it through Break. The
 * walk loops without end, while the tree and the water tower poll their own transform until a
 * limit is passed; trash has no routine and waits for OnTriggerEnter. On a break the death effect
 * is spawned first, from the prop's current position and rotation, and then Break marks the prop,
 * stops the routine and queues the destruction. m_broken is set once and not cleared, so later
 * touches during a delayed destruction do nothing.
 */
#include "battle/scenery/DestructibleEnv.h"

#include <cmath>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/Quaternion.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Battle::Scenery {

using Oradun::Engine::NextFrame;
using Oradun::Engine::Routine;
using Oradun::Engine::Vector3;
using Oradun::Engine::WaitForSeconds;

// Any stored int outside the enum, such as -1 or 5, reads as NONE, so OnEnable puts that prop to
// sleep instead of starting a routine.
MoveMode DestructibleEnv::Mode() const {
    return m_eMoveMode >= 0 && m_eMoveMode < int32_t(MoveMode::COUNT) ? MoveMode(m_eMoveMode)
                                                                      : MoveMode::NONE;
}

void DestructibleEnv::SleepBody() {
    if (auto* body = Object().GetComponent<Oradun::Physics::Rigidbody>()) body->Sleep();
}

void DestructibleEnv::OnEnable() {
    if (m_bRest) SleepBody();
    auto& routines = GetScene().Context().Routines();
    switch (Mode()) {
        case MoveMode::RANDOM_WALK:
            m_routine = routines.Start(Owner(), Walk(), "DestructibleEnv walk");
            break;
        case MoveMode::TREE:
            m_routine = routines.Start(Owner(), Tree(), "DestructibleEnv tree");
            break;
        case MoveMode::WATER_TOWER:
            m_routine = routines.Start(Owner(), WaterTower(), "DestructibleEnv water tower");
            break;
        case MoveMode::NONE:
            SleepBody();
            break;
        // TRASH lands here: no routine, and its body is put to sleep only when m_bRest is set.
        default:
            break;
    }
}

void DestructibleEnv::OnDisable() {
    if (m_routine.Valid()) GetScene().Context().Routines().Stop(m_routine);
    // Clearing the handle makes a second call harmless, which matters because Break calls this
    // directly.
    m_routine = {};
}

// False for an empty name or a template that does not load. OnTriggerEnter decides on this result
// whether and when the prop goes; Tree and WaterTower ignore it and break regardless.
bool DestructibleEnv::SpawnDeathEffect(float effectTime, bool sleepBody) {
    if (m_deathEffect.empty()) return false;
    auto& ctx = GetScene().Context();
    const auto tmpl = ctx.Module<Oradun::Engine::AssetStore>().LoadTemplate(m_deathEffect);
    if (!tmpl) return false;
    const auto& t = Object().GetTransform();
    ObjectInPool* effect = ctx.Module<Factory>().SpawnEffect(tmpl, t.Position(), t.Rotation(), effectTime);
    if (effect && sleepBody)
        if (auto* body = effect->Object().GetComponent<Oradun::Physics::Rigidbody>()) {
            body->SetVelocity(Vector3());
            body->Sleep();
        }
    return true;
}

void DestructibleEnv::Break(float destroyDelay) {
    if (m_broken) return;
    m_broken = true;
    // Stops movement now rather than when the delay runs out. Tree and WaterTower reach this from
    // inside their own routine and return straight after.
    OnDisable();
    GetScene().Destroy(Object().Handle(), destroyDelay);
}

void DestructibleEnv::OnTriggerEnter(Oradun::Physics::Collider* other) {
    if (m_broken || !other || !other->Object().CompareTag("Player")) return;
    // Trash breaks on touch in either case, at once with an effect or after kTrashDestroyDelay
    // without. Props of the other modes break on touch only if the effect could be spawned, and
    // otherwise stay.
    if (Mode() == MoveMode::TRASH) {
        const bool effect = SpawnDeathEffect(kTrashEffectTime, true);
        Break(effect ? 0.0f : kTrashDestroyDelay);
    } else if (SpawnDeathEffect(kBreakEffectTime, false)) {
        Break(0.0f);
    }
}

void DestructibleEnv::Face() {
    // A zero direction has no heading, so the old rotation is kept; the time below is stamped all
    // the same.
    if (m_dir.x * m_dir.x + m_dir.z * m_dir.z > 0.0f)
        Object().GetTransform().SetRotation(Oradun::Engine::Quaternion::LookRotation(m_dir));
    m_dirChangeTime = GetScene().Context().Clock().Time();
}

void DestructibleEnv::NewDirection() {
    auto& rand = GetScene().Context().Rand();
    // Normalising makes a step m_fSpeed long whatever was drawn, and y = 0 keeps the walk level.
    m_dir = Vector3(rand.Range(-1.0f, 1.0f), 0.0f, rand.Range(-1.0f, 1.0f)).Normalized();
    Face();
}

Routine DestructibleEnv::Walk() {
    auto& ctx = GetScene().Context();
    Oradun::Engine::Transform& t = Object().GetTransform();
    const Vector3 start = t.Position();
    // A pause now and then: 3 draws in 100.
    const auto pause = [&] { return ctx.Rand().Range(0, 100) <= 2; };
    NewDirection();
    co_await NextFrame{};
    for (;;) {
        co_await WaitForSeconds{kWalkStep};
        // The step is not scaled by elapsed time: m_fSpeed = 0.5 gives at most about 7 units a
        // second.
        t.SetPosition(t.Position() + m_dir * m_fSpeed);
        // Range and pause are tested only once the heading is over 0.5 s old, so from the eighth
        // step (8 x 0.07 = 0.56). After a turn at the border this gives the prop time to walk back
        // in before it is tested again.
        if (ctx.Clock().Time() - m_dirChangeTime <= 0.5f) continue;
        const Vector3 p = t.Position();
        // The range is a square around the start, tested on each axis alone.
        if (std::abs(p.x - start.x) > m_fMoveDist || std::abs(p.z - start.z) > m_fMoveDist) {
            co_await WaitForSeconds{float(ctx.Rand().Range(2, 5))};
            m_dir = m_dir * -1.0f;
            // Called after the wait, so the standing time does not count towards the 0.5 s.
            Face();
            if (pause()) {
                co_await WaitForSeconds{ctx.Rand().Range(1.0f, 3.0f)};
                NewDirection();
            }
        } else if (pause()) {
            co_await WaitForSeconds{ctx.Rand().Range(1.0f, 3.0f)};
            NewDirection();
        }
    }
}

Routine DestructibleEnv::Tree() {
    Oradun::Engine::Transform& t = Object().GetTransform();
    const Vector3 start = t.Position();
    // The pose on enable is the reference: a tree placed at a slant is measured from that slant.
    const Vector3 up = t.Up();
    SleepBody();
    // Drawn once per tree, which spreads the checks of trees enabled together.
    const float delay = GetScene().Context().Rand().Range(0.3f, 0.5f);
    co_await NextFrame{};
    for (;;) {
        co_await WaitForSeconds{delay};
        const Vector3 p = t.Position();
        // Each axis counts alone: 3.9 on both x and z holds, 4.1 on x alone breaks. Height is not
        // tested.
        if (std::abs(p.x - start.x) > kTreeMoveLimit || std::abs(p.z - start.z) > kTreeMoveLimit ||
            Vector3::Angle(up, t.Up()) > kTreeLeanLimit) {
            SpawnDeathEffect(kBreakEffectTime, false);
            Break(0.0f);
            co_return;
        }
    }
}

Routine DestructibleEnv::WaterTower() {
    Oradun::Engine::Transform& t = Object().GetTransform();
    co_await NextFrame{};
    for (;;) {
        co_await WaitForSeconds{0.2f};
        // Compares the height itself, not the drop since enable, so a tower placed lower than the
        // limit breaks at the first check.
        if (t.Position().y < kWaterTowerHeight) {
            SpawnDeathEffect(kWaterTowerEffectTime, false);
            Break(0.0f);
            co_return;
        }
    }
}

void DestructibleEnv::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    types.Register<DestructibleEnv>(
        "DestructibleEnv",
        {Field("m_eMoveMode", &DestructibleEnv::m_eMoveMode), Field("m_fSpeed", &DestructibleEnv::m_fSpeed),
         Field("m_fMoveDist", &DestructibleEnv::m_fMoveDist),
         Field("m_deathEffect", &DestructibleEnv::m_deathEffect),
         Field("m_bRest", &DestructibleEnv::m_bRest)});
}

}  // namespace Battle::Scenery
