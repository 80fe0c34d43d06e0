/*
 * Blends the scene's shared ambient colour as the camera's view point crosses the area's edge.
 * Distance runs while the area is enabled and flips m_bActive on a crossing; each flip starts a
 * FillNewColor routine towards the area's colour or the one saved on enable. m_bActive is also how
 * fades give way: one whose target state no longer matches it ends itself.
 */
#include "battle/scenery/LightingArea.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Battle::Scenery {

using Oradun::Engine::NextFrame;
using Oradun::Engine::Routine;
using Oradun::Engine::Vector3;
using Oradun::Engine::WaitForSeconds;

void LightingArea::OnEnable() {
    auto& ctx = GetScene().Context();
    // Saved before any fade of this enable can run, as it is the colour to return to.
    m_startColor = ctx.Module<SceneLighting>().ambientGround;
    m_distance = ctx.Routines().Start(Owner(), Distance(), "LightingArea distance");
}

void LightingArea::OnDisable() {
    auto& routines = GetScene().Context().Routines();
    if (m_distance.Valid()) routines.Stop(m_distance);
    if (m_fade.Valid()) routines.Stop(m_fade);
    m_distance = m_fade = {};
}

Routine LightingArea::Distance() {
    auto& ctx = GetScene().Context();
    co_await NextFrame{};
    for (;;) {
        const SceneLighting& lighting = ctx.Module<SceneLighting>();
        // Looked up on every check, so a camera set later is picked up; without one the current
        // state holds.
        if (const auto* cam = GetScene().Find(lighting.mainCamera)) {
            const auto& ct = cam->GetTransform();
            // Forward is a 3D direction, so pitch shortens the reach on the ground: 60 degrees
            // down leaves 12.5 of the 25 units.
            const Vector3 probe = ct.Position() + ct.Forward() * kProbeDistance;
            const Vector3 at = Object().GetTransform().Position();
            const float d = std::hypot(probe.x - at.x, probe.z - at.z);
            // Acts on crossings only. The flag changes before the fade starts, or the new fade
            // would see the old state and quit. A distance equal to the radius counts as outside.
            if (d < m_fRadius && !m_bActive) {
                m_bActive = true;
                m_fade = ctx.Routines().Start(Owner(), FillNewColor(m_color, true), "LightingArea fade");
            } else if (d >= m_fRadius && m_bActive) {
                m_bActive = false;
                m_fade =
                    ctx.Routines().Start(Owner(), FillNewColor(m_startColor, false), "LightingArea fade");
            }
        }
        co_await WaitForSeconds{kCheckInterval};
    }
}

Routine LightingArea::FillNewColor(Vector3 c, bool bActive) {
    auto& ctx = GetScene().Context();
    co_await NextFrame{};
    const float start = ctx.Clock().Time();
    // Read when the fade begins, so one that interrupts another continues from the colour reached,
    // without a jump.
    const Vector3 from = ctx.Module<SceneLighting>().ambientGround;
    for (;;) {
        // A newer fade has taken over.
        if (m_bActive != bActive) co_return;
        // The 0.01 keeps the divisor above zero: with m_fChangeTime = 0 the first step gives t = 0
        // and the next, 0.05 s later, about 5, which is clamped to the full colour.
        const float t = (ctx.Clock().Time() - start) / (m_fChangeTime + 0.01f);
        const float k = std::min(t, 1.0f);
        ctx.Module<SceneLighting>().ambientGround = from + (c - from) * k;
        // Tested after the write, so the last step has already set the target colour with k = 1.
        if (t > 1.0f) co_return;
        co_await WaitForSeconds{kFadeStep};
    }
}

void LightingArea::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    // Only the settings are registered; m_bActive and m_startColor are running state.
    types.Register<LightingArea>("LightingArea", {Field("m_fRadius", &LightingArea::m_fRadius),
                                                  Field("m_color", &LightingArea::m_color),
                                                  Field("m_fChangeTime", &LightingArea::m_fChangeTime)});
}

}  // namespace Battle::Scenery
