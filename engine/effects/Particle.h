#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"

namespace Oradun::Engine {

// One live particle as the model keeps it; GetParticles/SetParticles copy it.
struct Particle {
    Vector3 position;                // [Units: wu]
    Vector3 velocity;                // own velocity, without velocity over lifetime [Units: wu/s]
    float startLifetime = 0.0f;      // [Units: s]
    float remainingLifetime = 0.0f;  // [Units: s] at or below 0 the particle dies at the next step
    Color startColor;
    float startSize = 1.0f;  // [Units: wu]
    float rotation = 0.0f;   // about the view axis [Units: degrees]
    Vector3 rotation3D;      // Euler angles [Units: degrees]
};

// Overrides for one Emit call; unset fields take the system's start values.
struct EmitParams {
    std::optional<Vector3> position;
    std::optional<Vector3> velocity;
    std::optional<float> startLifetime;
    std::optional<float> startSize;
    std::optional<Color> startColor;
};

}  // namespace Oradun::Engine
