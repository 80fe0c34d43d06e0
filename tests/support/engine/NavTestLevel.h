#pragma once
// Navigation levels built in code, shared by the navigation tests and the
// benchmark.
//
// The test level: a 40 m x 40 m floor (top at y = 0) inside 3 m walls;
// an obstacle 2 m x 12 m x 3 m in the middle (x -1..1, z -6..6); a platform
// 2 m high (x 10..18, z -18..-10) reached by a ramp up from x = 4 (z -17..-11);
// a strip of kStripArea (x -14..-10, z -20..10) on the floor, with the floor
// open beside it for z 10..20.
#include <cstdint>

#include "engine/navigation/NavGeometry.h"

namespace RcTest {

inline constexpr int32_t kStripArea = 2;
inline constexpr int32_t kObstacleLayer = 5;

// A triangle whose upward face is walkable: corners given in (x, z) order
// turning clockwise seen from above.
inline void AddRampQuad(Oradun::Engine::NavGeometry& g, float x0, float x1, float y0, float y1, float z0,
                        float z1) {
    using Oradun::Engine::Vector3;
    g.AddMesh({Vector3(x0, y0, z0), Vector3(x0, y0, z1), Vector3(x1, y1, z1), Vector3(x1, y1, z0)},
              {0, 1, 2, 0, 2, 3});
}

inline Oradun::Engine::NavGeometry MakeTestLevel() {
    using Oradun::Engine::Vector3;
    Oradun::Engine::NavGeometry g;
    g.AddBox(Vector3(0.0f, -0.5f, 0.0f), Vector3(20.0f, 0.5f, 20.0f));
    g.AddBox(Vector3(0.0f, 1.5f, 20.25f), Vector3(20.5f, 1.5f, 0.25f));
    g.AddBox(Vector3(0.0f, 1.5f, -20.25f), Vector3(20.5f, 1.5f, 0.25f));
    g.AddBox(Vector3(20.25f, 1.5f, 0.0f), Vector3(0.25f, 1.5f, 20.0f));
    g.AddBox(Vector3(-20.25f, 1.5f, 0.0f), Vector3(0.25f, 1.5f, 20.0f));
    g.AddBox(Vector3(0.0f, 1.5f, 0.0f), Vector3(1.0f, 1.5f, 6.0f), Oradun::Engine::Quaternion::Identity(),
             kObstacleLayer);
    g.AddBox(Vector3(14.0f, 1.0f, -14.0f), Vector3(4.0f, 1.0f, 4.0f));
    AddRampQuad(g, 4.0f, 10.0f, 0.0f, 2.0f, -17.0f, -11.0f);
    g.AddBox(Vector3(-12.0f, 0.025f, -5.0f), Vector3(2.0f, 0.025f, 15.0f),
             Oradun::Engine::Quaternion::Identity(), 0, kStripArea);
    return g;
}

// A side x side metre floor with a grid of 2 m x 2 m x 3 m pillars every
// spacing metres and a ramp onto a platform in one corner.
inline Oradun::Engine::NavGeometry MakeLargeLevel(float side = 100.0f, float spacing = 10.0f) {
    using Oradun::Engine::Vector3;
    Oradun::Engine::NavGeometry g;
    const float h = side * 0.5f;
    g.AddBox(Vector3(0.0f, -0.5f, 0.0f), Vector3(h, 0.5f, h));
    for (float x = -h + spacing; x < h - 1.0f; x += spacing)
        for (float z = -h + spacing; z < h - 1.0f; z += spacing)
            g.AddBox(Vector3(x, 1.5f, z), Vector3(1.0f, 1.5f, 1.0f));
    g.AddBox(Vector3(h - 6.0f, 1.0f, h - 6.0f), Vector3(4.0f, 1.0f, 4.0f));
    AddRampQuad(g, h - 16.0f, h - 10.0f, 0.0f, 2.0f, h - 9.0f, h - 3.0f);
    return g;
}

}  // namespace RcTest
