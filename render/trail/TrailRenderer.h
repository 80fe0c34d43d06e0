#pragma once
// A ribbon left behind a moving object (the missiles' trail). On fixed steps
// the object's position is sampled into edges, oldest first; before every
// camera renders, one mesh facing that camera is rebuilt from them and
// queued for drawing with the trail's material. Width, bending and colour
// follow curves over each edge's age divided by the life time.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Event.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"
#include "engine/scene/Component.h"
#include "render/trail/ColorGradient.h"

namespace Oradun::Engine::Render {
class Camera;
class Material;
class Mesh;
}  // namespace Oradun::Engine::Render

namespace Oradun::Render {

class TrailRenderer : public Engine::Component {
public:
    struct Edge {
        Edge(Engine::Vector3 pos_, float time_, float uv_, Engine::Vector3 es_)
            : pos(pos_), time(time_), uv(uv_), es(es_) {}
        Engine::Vector3 pos;  // world position
        float time;           // game clock when made [Units: s]
        float uv;             // u texture coordinate
        Engine::Vector3 es;   // direction of travel; the width runs across it
    };

    TrailRenderer() : Component(0, Engine::kPassFixedUpdate) {}

    // Authored on the scene object; m_enableGeneration is also switched by
    // the missiles.
    bool m_enableGeneration = true;
    float m_lifeTime = 1.0f;      // [Units: s]
    float m_width = 0.1f;         // half width at scale 1; <= 0 becomes 0.001 at creation [Units: wu]
    float m_uvPerMeter = 1.0f;    // [Units: 1/wu]
    float m_generateStep = 0.1f;  // <= 0 becomes 0.1 at creation [Units: wu]
    ColorGradient m_color;
    std::shared_ptr<Engine::Render::Material> m_material;
    Engine::AnimationCurve m_widthScale;
    Engine::AnimationCurve m_gravity;  // world y offset

    Engine::Vector3 m_oldEagePosition;
    std::vector<Edge> m_edges;
    std::vector<Engine::Vector3> m_vertices;
    std::vector<Engine::Vector2> m_uvs;
    std::vector<Engine::Color> m_colors;
    std::vector<uint16_t> m_triangles;
    std::shared_ptr<Engine::Render::Mesh> m_mesh;

    // For a camera, or (null) for the one rendering now, else world forward.
    void RebuildMesh(const Engine::Render::Camera* cam);
    void OnMenuRebuildMesh() { RebuildMesh(nullptr); }
    void OnMenuClearMesh() { m_edges.clear(); }

    // Edges past this many would overflow the mesh's 16-bit indices; the
    // oldest beyond it are dropped (a trail far longer than it is drawn).
    static constexpr size_t kMaxEdges = 32768;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

private:
    void OnBeginCamera(Engine::Render::Camera& camera);
    float Now() const;

    Engine::Subscription beginCamera_;
};

}  // namespace Oradun::Render
