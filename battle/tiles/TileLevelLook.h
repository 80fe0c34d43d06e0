#pragma once
// The looks of a loaded tile level: every collider of its cells gets a mesh
// renderer of its shape (boxes, the pillars' cylinders, the ramps' surfaces)
// in the colour of its part, drawn with the game's shadows where the camera
// has them, and the level gets its sun: a directional light with the
// shadow collector of the level's box, and the scene's ambient light. Only
// in a render scene with a shader directory (one that draws).
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"

namespace Battle {

class TileLevel;

struct TileLevelLook {
    // Albedos: the ground cells green, which no other part of a battle is,
    // so a picture's ground can be told apart.
    Oradun::Engine::Color ground{0.32f, 0.62f, 0.28f, 1.0f};
    Oradun::Engine::Color deck{0.58f, 0.52f, 0.44f, 1.0f};  // decks, ramps, stairs
    Oradun::Engine::Color wall{0.60f, 0.62f, 0.70f, 1.0f};
    Oradun::Engine::Color cover{0.74f, 0.46f, 0.22f, 1.0f};
    Oradun::Engine::Color trim{0.46f, 0.48f, 0.56f, 1.0f};
    Oradun::Engine::Color sunColor{0.86f, 0.82f, 0.72f, 1.0f};
    Oradun::Engine::Vector3 sunAngles{40.0f, -60.0f, 0.0f};  // [Units: degrees]
    // Sky light from above, the ground's bounce from below.
    Oradun::Engine::Color ambient{0.54f, 0.58f, 0.68f, 1.0f};
    Oradun::Engine::Color ambientGround{0.38f, 0.36f, 0.33f, 1.0f};
};

// Gives the level its looks; false (nothing done) without a shader
// directory. The sun is the level root's child "Sun".
bool AddTileLevelLooks(TileLevel& level, const TileLevelLook& look = {});

}  // namespace Battle
