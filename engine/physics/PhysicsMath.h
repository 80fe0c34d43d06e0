#pragma once
// The engine's math types, as the physics interface uses them: left-handed,
// y up, metres; rotations are unit quaternions (x, y, z, w), identity by
// default.
#include "engine/core/Quaternion.h"
#include "engine/core/Vector3.h"

namespace Oradun::Physics {

using Engine::Quaternion;
using Engine::Vector3;

}  // namespace Oradun::Physics
