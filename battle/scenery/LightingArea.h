#pragma once
// An area of the level with its own ambient light: once a second it looks
// 25 units ahead of the main camera, and while that point is within
// m_fRadius (in the horizontal plane) it fades the scene's ambient ground
// colour to m_color over m_fChangeTime, and back to the colour it found
// when the point leaves (docs/scenery.md).
#include "engine/core/Routine.h"
#include "engine/core/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/ObjectHandle.h"

namespace Battle::Scenery {

// The lighting state of one client's battle scene: the ambient ground
// colour (rgb) the renderer reads, and the main camera (the battle camera
// sets it; none: the areas look at nothing).
struct SceneLighting {
    Oradun::Engine::Vector3 ambientGround{0.5f, 0.5f, 0.5f};
    Oradun::Engine::ObjectHandle mainCamera;
};

class LightingArea : public Oradun::Engine::Component {
public:
    // [Units: wu] how far ahead of the camera the probe point lies.
    static constexpr float kProbeDistance = 25.0f;
    // [Units: s] between checks and between fade steps.
    static constexpr float kCheckInterval = 1.0f;
    static constexpr float kFadeStep = 0.05f;

    LightingArea() : Component(0, Oradun::Engine::kPassNone) {}

    // [Units: wu]
    float m_fRadius = 0.0f;
    // rgb.
    Oradun::Engine::Vector3 m_color;
    // [Units: s]
    float m_fChangeTime = 0.0f;
    bool m_bActive = false;
    Oradun::Engine::Vector3 m_startColor;

    void OnEnable() override;
    void OnDisable() override;

    static void Register(Oradun::Engine::ComponentRegistry& types);

private:
    Oradun::Engine::Routine Distance();
    Oradun::Engine::Routine FillNewColor(Oradun::Engine::Vector3 c, bool bActive);

    Oradun::Engine::RoutineHandle m_distance;
    Oradun::Engine::RoutineHandle m_fade;
};

}  // namespace Battle::Scenery
