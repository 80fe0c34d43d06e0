#pragma once
// What the client's render quality gives the battle camera: at the better
// levels (BEST 0 and MIDLE 1) it draws through the forward renderer (the
// opaque copy for refracting shields) and with the game's shadows of the
// level's sun; at LOW (2) through the engine's own passes without shadows.
#include <cstdint>

namespace Oradun::Engine {
class Scene;
namespace Render {
class Camera;
}
}  // namespace Oradun::Engine
namespace Oradun::Game::Shadows {
class ShadowCollector;
}

namespace LevelObjects {

struct BattleRenderPasses {
    bool forward = false;
    bool shadows = false;
    bool operator==(const BattleRenderPasses&) const = default;
};

// Of a quality level 0..2 (a level outside them is held to them).
BattleRenderPasses RenderPassesForQuality(int32_t level);

// The scene's first enabled shadow collector (the level's sun), or null.
Oradun::Game::Shadows::ShadowCollector* FindSunCollector(Oradun::Engine::Scene& scene);

// Gives the camera's object the passes of the level, or switches off the
// ones it does not ask for: a CameraForwardRenderer with the camera's
// ForwardCameraData, and CameraShadows with the sun's collector (none: no
// shadows). Applied again on every change, with nothing made twice.
void ApplyBattleRendering(Oradun::Engine::Render::Camera& camera, int32_t level,
                          Oradun::Game::Shadows::ShadowCollector* sun);

}  // namespace LevelObjects
