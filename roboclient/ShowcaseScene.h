#pragma once
// The battle world as the client draws it before any battle: a tile level
// loaded as a battle loads it (its cells' looks and its sun) under a sky, the generated robots
// (their templates' looks, armed with weapon views, in team colours) on the
// spawn points, projectiles in flight with their trails, a muzzle flash and
// an explosion, and the generated battle camera placed as the battle places
// it, behind the first robot. What --screenshot renders and what a window
// shows while not connected.
#include <cstdint>
#include <filesystem>

#include "engine/effects/Color.h"
#include "engine/render/RenderTypes.h"

namespace Oradun::Engine {
class EngineContext;
namespace Render {
class Camera;
}
}  // namespace Oradun::Engine

namespace Roboclient {

// The albedo of the level's ground cells: green, which no other part of the
// scene is, so a picture's ground can be told apart.
inline constexpr Oradun::Engine::Color kShowcaseFloorColour{0.32f, 0.62f, 0.28f, 1.0f};
// The sky's colour at the horizon, also the camera's clear colour.
inline constexpr Oradun::Engine::Color kShowcaseBackground{0.80f, 0.86f, 0.92f, 1.0f};

// The level and the robots the showcase is made of, under contentDir.
inline constexpr const char* kShowcaseLevel = "Levels/Split.json";
inline constexpr int kShowcaseRobotTemplates = 3;  // Generated/Robots/1..3.json
inline constexpr int kShowcaseRocket = 11;         // Generated/Bullets/11.json flies by physics
// The render quality the showcase draws at: the remote default of a desktop
// screen (MIDLE), which has the forward renderer and the shadows.
inline constexpr int32_t kShowcaseQuality = 1;
// The battle camera's pitch when it starts following its robot. [Units: degrees]
inline constexpr float kShowcaseCameraPitch = 20.0f;

// Builds the scene into ctx's Scene and render scene (shaders from
// contentDir/shaders); the camera draws into target (0: the window). Throws
// std::runtime_error naming the file that cannot be read.
Oradun::Engine::Render::Camera& BuildShowcaseScene(Oradun::Engine::EngineContext& ctx,
                                                   const std::filesystem::path& contentDir,
                                                   Oradun::Engine::Render::TargetId target);

}  // namespace Roboclient
