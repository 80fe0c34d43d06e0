/*
 * Turns a weapon's fire into particles, beams, sound and pooled impact effects. Awake resolves the
 * template's child names into component pointers, and the later calls loop over those lists.
 * OnEnable plays a shot, BeginFire places the casings and may grow the beams, MaxDist fits bullets
 * and beams to the distance, and EndFire stops the muzzle particles and sound and shrinks or fades
 * the beams. The beam animations are routines started under m_routines, so Awake must have set
 * that token first.
 */
#include "battle/weapons/WeaponViewEffect.h"

#include <algorithm>
#include <sstream>

#include "app/assets/Factory.h"
#include "app/assets/ObjectInPool.h"
#include "app/sound/SoundLooper.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Quaternion.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;
using Oradun::Engine::Render::LineRendererComponent;

namespace LevelObjects {

namespace {

// The components T of the children named in a comma list, in list order;
// a name may be the effect's own object.
template <class T>
std::vector<T*> Named(Transform& root, const std::string& list) {
    std::vector<T*> out;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        if (name.empty()) continue;
        // The root's own name is compared first, so a child with the same name is not found. Names
        // are matched as written, spaces included, and one that matches nothing is skipped without
        // a log line.
        Transform* t = name == root.Object().Name() ? &root : FindBelow(root, name);
        if (!t) continue;
        for (T* c : t->Object().GetComponents<T>()) out.push_back(c);
    }
    return out;
}

}  // namespace

void WeaponViewEffect::Register(ComponentRegistry& types) {
    types.Register<WeaponViewEffect>(
        "WeaponViewEffect",
        {Field("m_particles", &WeaponViewEffect::m_particlesNames),
         Field("m_bullets", &WeaponViewEffect::m_bulletsNames),
         Field("m_casing", &WeaponViewEffect::m_casingNames),
         Field("m_lines", &WeaponViewEffect::m_linesNames), Field("m_sound", &WeaponViewEffect::m_soundName),
         Field("m_groundExplosion", &WeaponViewEffect::m_groundExplosionName),
         Field("m_synchWithShoot", &WeaponViewEffect::m_synchWithShoot),
         Field("m_localSpace", &WeaponViewEffect::m_localSpace),
         Field("m_linesStartAnim", &WeaponViewEffect::m_linesStartAnim),
         Field("m_linesEndAnimTime", &WeaponViewEffect::m_linesEndAnimTime),
         Field("m_linesFadeAnim", &WeaponViewEffect::m_linesFadeAnim)});
}

void WeaponViewEffect::Awake() {
    EngineContext& ctx = GetScene().Context();
    m_routines = OwnerToken(ctx);
    Transform& t = GetTransform();
    // Appends rather than assigns, so pointers already in a list stay, ahead of those found by
    // name.
    auto add = [](auto& into, auto more) { into.insert(into.end(), more.begin(), more.end()); };
    add(m_particles, Named<ParticleSystemComponent>(t, m_particlesNames));
    add(m_bullets, Named<ParticleSystemComponent>(t, m_bulletsNames));
    add(m_casing, Named<ParticleSystemComponent>(t, m_casingNames));
    add(m_lines, Named<LineRendererComponent>(t, m_linesNames));
    // A sound set beforehand wins over the name; of several matches only the first is used.
    if (!m_sound && !m_soundName.empty()) {
        const auto found = Named<Scripts::Sound::SoundLooper>(t, m_soundName);
        if (!found.empty()) m_sound = found.front();
    }
    if (!m_groundExplosion && !m_groundExplosionName.empty()) {
        m_groundExplosion = ctx.Module<AssetStore>().LoadTemplate(m_groundExplosionName);
        // A failed load is only logged: m_groundExplosion stays null and CreareGroundEffect then
        // returns null.
        if (!m_groundExplosion)
            ctx.Log().LogError("WeaponViewEffect: no ground effect " + m_groundExplosionName);
    }
}

void WeaponViewEffect::OnEnable() {
    OnShoot();
}

void WeaponViewEffect::BeginFire() {
    InFire = true;
    if (m_linesStartAnim)
        for (LineRendererComponent* line : m_lines)
            GetScene().Context().Routines().Start(m_routines, AnimateLaserStart(*line),
                                                  "WeaponViewEffect.LaserStart");
    OnCastBullet();
}

void WeaponViewEffect::OnCastBullet() {
    // Without a spawn point the casings keep their place. This call only moves them; it emits
    // nothing.
    if (!m_casingSpawn) return;
    for (ParticleSystemComponent* casing : m_casing)
        casing->GetTransform().SetPositionAndRotation(m_casingSpawn->Position(), m_casingSpawn->Rotation());
}

void WeaponViewEffect::OnShoot() {
    Random& random = GetScene().Context().Rand();
    auto shoot = [&random](ParticleSystemComponent* ps) {
        ParticleSystem& system = ps->System();
        // A system without bursts is left to its own emission.
        if (system.emission.burstCount() < 1) return;
        const ParticleSystemBurst& burst = system.emission.bursts.front();
        // The random draw is made only for a real range; equal counts give minCount. It comes
        // before the isPlaying test, so it is spent even when Play is called and n goes unused.
        const int n =
            burst.maxCount > burst.minCount ? random.Range(burst.minCount, burst.maxCount) : burst.minCount;
        // A playing system gets its particles added by Emit, a stopped one is started instead. A
        // burst of 0 to 1 emits one particle here whatever was drawn, because maxCount is 1.
        if (system.isPlaying())
            system.Emit(burst.maxCount == 1 ? 1 : n);
        else
            system.Play();
    };
    for (ParticleSystemComponent* ps : m_particles) shoot(ps);
    for (ParticleSystemComponent* ps : m_bullets) shoot(ps);
    if (m_sound) m_sound->PlayOnce(true, 0.0f);
}

// Leaves m_bullets untouched. The returned 2 s must cover the beam routines started here, which
// need m_linesEndAnimTime (0.2 s by default) plus a frame or so.
float WeaponViewEffect::EndFire() {
    InFire = false;
    for (ParticleSystemComponent* ps : m_particles)
        ps->System().Stop(ParticleSystemStopBehavior::StopEmitting);
    if (m_sound) m_sound->Stop();
    for (LineRendererComponent* line : m_lines)
        GetScene().Context().Routines().Start(m_routines, AnimateLaserEnd(*line),
                                              "WeaponViewEffect.LaserEnd");
    return kEndFireLifetime;
}

void WeaponViewEffect::MaxDist(float d) {
    for (ParticleSystemComponent* ps : m_bullets) {
        ParticleSystem& system = ps->System();
        const float z = ps->GetTransform().LocalPosition().z;
        // Takes the upper end of the speed range, so slower particles end short of the distance.
        // Systems with no start speed are measured by their velocity over lifetime instead.
        float v = system.main.startSpeed.max;
        if (v <= 0.0f) {
            const auto& vel = system.velocityOverLifetime;
            v = Vector3{vel.x, vel.y, vel.z}.Magnitude();
        }
        // A system that does not move has no lifetime to fit.
        if (v > 0.0f) system.main.startLifetimeMultiplier = (d - 1.0f - z) / v;
    }
    for (LineRendererComponent* line : m_lines) {
        // Point 1 is the beam's far end; the line's child objects are moved there with it.
        line->Line().SetPosition(1, {0.0f, 0.0f, d});
        for (Transform* child : line->GetTransform().Children()) child->SetLocalPosition({0.0f, 0.0f, d});
    }
}

SceneObject* WeaponViewEffect::CreateHitEffect(int chankId, const Oradun::Physics::RaycastHit& hit,
                                               const Vector3& vRayDir) {
    (void)vRayDir;
    Battle::Factory& factory = GetScene().Context().Module<Battle::Factory>();
    // Chunk 2 falls back to the head effect when there is no body template, so null comes back
    // only if the chosen fallback is missing too or the spawn yields nothing.
    const Battle::Factory::TemplatePtr& tmpl =
        chankId == kBodyChunk && factory.m_hitEffectBody ? factory.m_hitEffectBody : factory.m_hitEffectHead;
    if (!tmpl) return nullptr;
    Battle::ObjectInPool* made =
        factory.SpawnEffect(tmpl, hit.point, Quaternion::LookRotation(hit.normal), kHitEffectLifetime);
    return made ? &made->Object() : nullptr;
}

SceneObject* WeaponViewEffect::CreareGroundEffect(const Oradun::Physics::RaycastHit& hit,
                                                  const Vector3& vRayDir) {
    (void)vRayDir;
    if (!m_groundExplosion) return nullptr;
    Battle::ObjectInPool* made = GetScene().Context().Module<Battle::Factory>().SpawnEffect(
        m_groundExplosion, hit.point, Quaternion::LookRotation(hit.normal), kHitEffectLifetime);
    return made ? &made->Object() : nullptr;
}

Routine WeaponViewEffect::AnimateLaserStart(LineRendererComponent& laser) {
    const GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    for (;;) {
        const float t = clock.Time() - start;
        // Width grows linearly to about 3: 1.5 after 0.1 s. It is not clamped, so a last frame at
        // 0.21 s leaves 3.15. The routine keeps a reference to the line across frames, so the line
        // must outlive it.
        laser.Line().widthMultiplier = t / kLaserStartTime * 3.0f;
        if (t > kLaserStartTime) {
            laser.Line().SetPosition(1, Vector3{});
            co_return;
        }
        co_await NextFrame{};
    }
}

Routine WeaponViewEffect::AnimateLaserEnd(LineRendererComponent& laser) {
    co_await NextFrame{};
    const GameClock& clock = GetScene().Context().Clock();
    const float start = clock.Time();
    for (;;) {
        const float t = clock.Time() - start;
        // Skips the pass where no time has gone by, which also keeps 0 / 0 out of the division
        // when m_linesEndAnimTime is 0.
        if (t > 0.0f) {
            // Falls from 1 to 0: with 0.2 s, 0.05 s in leaves 0.75. The max stops a late frame
            // from going negative.
            const float left = std::max(0.0f, 1.0f - t / m_linesEndAnimTime);
            if (m_linesFadeAnim)
                laser.Line().material().SetFloat("_Alpha", left);
            else
                laser.Line().widthMultiplier = left;
            if (t > m_linesEndAnimTime) {
                // Both points' distance is taken away before alpha returns to 1, so the restored
                // material does not bring the beam back into view.
                laser.Line().SetPosition(1, Vector3{});
                laser.Line().material().SetFloat("_Alpha", 1.0f);
                co_return;
            }
        }
        co_await NextFrame{};
    }
}

}  // namespace LevelObjects
