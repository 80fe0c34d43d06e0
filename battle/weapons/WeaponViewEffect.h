#pragma once
// The fire effect of a weapon: muzzle particles, a looping fire sound, beams
// drawn as lines, shell casings and the ground-hit effect. A ray weapon's
// controller makes one for the length of a fire, a projectile weapon's one
// per launch; ground and hit effects come from templates and the asset
// catalogue's hit effects and go after kHitEffectLifetime.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/OwnerToken.h"
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class ComponentRegistry;
class ObjectTemplate;
class ParticleSystemComponent;
class SceneObject;
class Transform;
namespace Render {
class LineRendererComponent;
}
}  // namespace Oradun::Engine

namespace Oradun::Physics {
struct RaycastHit;
}

namespace Scripts::Sound {
class SoundLooper;
}

namespace LevelObjects {

class WeaponViewEffect : public Oradun::Engine::Component {
public:
    // [Units: s] the controller destroys the effect this long after EndFire.
    static constexpr float kEndFireLifetime = 2.0f;
    // [Units: s] ground and hit effects live this long.
    static constexpr float kHitEffectLifetime = 10.0f;
    // [Units: s] the beams' grow-in.
    static constexpr float kLaserStartTime = 0.2f;
    // The robot part whose hits take the catalogue's body hit effect (BODY).
    static constexpr int kBodyChunk = 2;

    WeaponViewEffect() : Component(0, Oradun::Engine::kPassNone) {}

    // "WeaponViewEffect": the flags, times, the ground effect's template and
    // the names (comma lists) of the particle, casing and line children.
    static void Register(Oradun::Engine::ComponentRegistry& types);

    // Template fields: child object names, comma separated (found at Awake);
    // the ground effect's template name.
    std::string m_particlesNames, m_bulletsNames, m_casingNames, m_linesNames, m_soundName;
    std::string m_groundExplosionName;

    bool m_synchWithShoot = false;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_particles;
    Scripts::Sound::SoundLooper* m_sound = nullptr;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_bullets;
    std::vector<Oradun::Engine::ParticleSystemComponent*> m_casing;
    std::vector<Oradun::Engine::Render::LineRendererComponent*> m_lines;
    bool m_localSpace = true;
    bool m_linesStartAnim = true;
    float m_linesEndAnimTime = 0.2f;  // [Units: s]
    bool m_linesFadeAnim = false;
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_groundExplosion;
    Oradun::Engine::Transform* m_casingSpawn = nullptr;
    bool InFire = false;

    void BeginFire();
    // Returns the seconds after which the effect may go.
    float EndFire();
    void OnShoot();
    void OnCastBullet();
    // The distance to the first obstacle or the range. [Units: m]
    void MaxDist(float d);
    // Catalogue hit effects: body for chunk 2, else head; null when none.
    Oradun::Engine::SceneObject* CreateHitEffect(int chankId, const Oradun::Physics::RaycastHit& hit,
                                                 const Oradun::Engine::Vector3& vRayDir);
    Oradun::Engine::SceneObject* CreareGroundEffect(const Oradun::Physics::RaycastHit& hit,
                                                    const Oradun::Engine::Vector3& vRayDir);
    Oradun::Engine::Routine AnimateLaserStart(Oradun::Engine::Render::LineRendererComponent& laser);
    Oradun::Engine::Routine AnimateLaserEnd(Oradun::Engine::Render::LineRendererComponent& laser);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    Oradun::Engine::OwnerToken m_routines;
};

}  // namespace LevelObjects
