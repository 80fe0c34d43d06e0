#pragma once
// The battle world as the client draws it before any battle: a tile level's
// cells as lit boxes coloured by layer, a few generated robots (their hit
// boxes, which follow the body's bones, as boxes), projectiles in flight and
// one camera placed as the battle camera is, behind and above, looking at
// the level. What --screenshot renders and what a window shows while not
// connected.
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
inline constexpr Oradun::Engine::Color kShowcaseBackground{0.12f, 0.16f, 0.22f, 1.0f};

// The level and the robots the showcase is made of, under contentDir.
inline constexpr const char* kShowcaseLevel = "Levels/Split.json";
inline constexpr int kShowcaseRobotTemplates = 3;  // Generated/Robots/1..3.json

// Builds the scene into ctx's Scene and render scene (shaders from
// contentDir/shaders); the camera draws into target (0: the window). Throws
// std::runtime_error naming the file that cannot be read.
Oradun::Engine::Render::Camera& BuildShowcaseScene(Oradun::Engine::EngineContext& ctx,
                                                   const std::filesystem::path& contentDir,
                                                   Oradun::Engine::Render::TargetId target);

}  // namespace Roboclient
