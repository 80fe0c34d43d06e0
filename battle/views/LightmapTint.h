#pragma once
// The ground tint of robots: a ray down finds the ground's mesh renderer,
// whose baked light map and the hit's light-map coordinate go on the
// robot's materials ("_LightmapSample", "_LightmapUV"), as hats take them.
#include <optional>

#include "engine/core/Vector2.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"

namespace Oradun::Engine {
class EngineContext;
namespace Render {
class Renderer;
}
}  // namespace Oradun::Engine

namespace LevelObjects {

struct LightmapSample {
    Oradun::Engine::Render::TextureId texture = 0;
    Oradun::Engine::Vector2 uv;
};

// Between tint look-ups: 0.3 s below quality level 2, else 2 s. [Units: s]
float LightmapTintInterval(int qualityLevel);

// The light map under a hit: the colour texture of the one baked for the
// mesh renderer on the hit collider's object, and the hit's light-map
// coordinate (the mesh's uvs at the hit, scaled and offset). None when the
// object has no mesh renderer with a light-map index in the scene's list,
// or the hit is not on a mesh collider's triangle whose vertices the mesh
// has uvs for (other shapes have no uvs to read).
std::optional<LightmapSample> SampleLightmap(Oradun::Engine::EngineContext& ctx,
                                             const Oradun::Physics::RaycastHit& hit);

// The texture on "_LightmapSample" and (uv.x, uv.y, 0, 0) on "_LightmapUV"
// of the renderer's own material copy; false without a material.
bool ApplyLightmap(Oradun::Engine::Render::Renderer& renderer, const LightmapSample& sample);

}  // namespace LevelObjects
