/*
 * Samples a moving object's position into a list of edges and turns that list into a camera-facing
 * ribbon. Fixed steps add edges at the back or slide the last one along with the object, while the
 * rebuild before a camera renders takes an outlived edge from the front, so the list stays ordered
 * by time. Both sides read the same game clock, which makes an edge's age the difference of two
 * readings. Enabling starts a new trail and subscribes to the cameras; disabling ends the
 * subscription.
 */
#include "render/trail/TrailRenderer.h"

#include "engine/core/EngineContext.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace Oradun::Render {

using Engine::Vector3;
namespace ER = Engine::Render;

float TrailRenderer::Now() const {
    return GetScene().Context().Clock().Time();
}

void TrailRenderer::Awake() {
    // A step of zero or less would add an edge on nearly every fixed step, even for an object that
    // hardly moves.
    if (m_generateStep <= 0.0f) m_generateStep = 0.1f;
    if (m_width <= 0.0f) m_width = 0.001f;
    m_mesh = std::make_shared<ER::Mesh>();
    m_mesh->MarkDynamic();
}

void TrailRenderer::OnEnable() {
    if (m_mesh) m_mesh->Clear();
    // Edges from before would otherwise be joined to the new position by one long strip. The first
    // edge gets a placeholder direction until the object has moved far enough to give a real one.
    m_edges.clear();
    m_oldEagePosition = GetTransform().Position();
    m_edges.emplace_back(m_oldEagePosition, Now(), 0.0f, Vector3::Up());
    beginCamera_ =
        ER::RenderScene::Of(GetScene().Context()).beginCameraRendering.AddListener([this](ER::Camera& c) {
            OnBeginCamera(c);
        });
}

void TrailRenderer::OnDisable() {
    beginCamera_.Reset();
}

void TrailRenderer::FixedUpdate() {
    if (!m_enableGeneration) return;
    const Vector3 position = GetTransform().Position();
    const Vector3 d = position - m_oldEagePosition;
    const float length = d.Magnitude();
    const float now = Now();
    // The distance is measured from where the last edge was made, not from where it has slid to.
    // With a step of 0.1 and moves of 0.04, the last edge slides at 0.04 and 0.08, and a new one
    // is made at 0.12.
    if (length > m_generateStep) {
        m_oldEagePosition = position;
        if (m_edges.empty()) {
            m_edges.emplace_back(position, now, 0.0f, Vector3::Up());
            return;
        }
        const Vector3 dir = d.Normalized();
        if (m_edges.size() == 1) m_edges.front().es = dir;
        // u is the distance along the edges: from the last edge where it is
        // now (it may have slid with the object since it was made).
        const Edge& last = m_edges.back();
        const float uv = last.uv + (position - last.pos).Magnitude() * m_uvPerMeter;
        m_edges.emplace_back(position, now, uv, dir);
        if (m_edges.size() > kMaxEdges) m_edges.erase(m_edges.begin());
    } else if (!m_edges.empty()) {
        Edge& last = m_edges.back();
        // The edge keeps its original time while it slides, so it still ages out under an object
        // that stands still; the last branch below then starts afresh.
        last.pos = position;
        if (m_edges.size() >= 2) {
            // Measured from the edge before, so u never runs backwards.
            const Edge& before = m_edges[m_edges.size() - 2];
            last.uv = before.uv + (position - before.pos).Magnitude() * m_uvPerMeter;
            // Back on the last edge's spot there is no direction to take:
            // keep the one it had rather than pinch the ribbon to a point.
            if (length > 0.0f) last.es = d.Normalized();
        }
    } else {
        m_edges.emplace_back(position, now, 0.0f, Vector3::Up());
    }
}

void TrailRenderer::OnBeginCamera(ER::Camera& camera) {
    RebuildMesh(&camera);
    if (!m_material) return;
    // The vertices are already world positions, hence the identity matrix.
    ER::RenderScene::Of(GetScene().Context()).DrawMesh(m_mesh, Engine::Matrix4x4::Identity(), m_material, 0);
}

void TrailRenderer::RebuildMesh(const ER::Camera* cam) {
    const float now = Now();
    if (!m_edges.empty() && now - m_edges.front().time > m_lifeTime) {
        m_edges.erase(m_edges.begin());
    }
    const size_t n = m_edges.size();
    if (n == 0) return;

    // Two vertices per edge and six indices per gap between edges: three edges give 6 vertices and
    // 12 indices. n is at least 1 here, so n - 1 cannot wrap around.
    m_vertices.assign(2 * n, Vector3{});
    m_triangles.assign(6 * (n - 1), 0);
    m_uvs.assign(2 * n, Engine::Vector2{});
    m_colors.assign(2 * n, Engine::Color{});

    Vector3 f = Vector3::Forward();
    if (cam) {
        f = cam->GetTransform().Forward();
    } else if (auto* rs = GetScene().Context().FindModule<ER::RenderScene>(); rs && rs->CurrentCamera()) {
        f = rs->CurrentCamera()->GetTransform().Forward();
    }
    for (size_t i = 0; i < n; ++i) {
        const Edge& e = m_edges[i];
        const float a = (now - e.time) / m_lifeTime;
        // At right angles to both the view direction and the travel, so the ribbon's flat side
        // turns to the camera. The offset goes to both sides: width 0.1 at scale 1 makes a ribbon
        // 0.2 across.
        const Vector3 side = Vector3::Cross(f, e.es).Normalized();
        const float w = m_widthScale.Evaluate(a) * m_width;
        const Vector3 g{0.0f, m_gravity.Evaluate(a), 0.0f};
        m_vertices[2 * i] = e.pos - side * w + g;
        m_vertices[2 * i + 1] = e.pos + side * w + g;
        m_uvs[2 * i] = {e.uv, 0.0f};
        m_uvs[2 * i + 1] = {e.uv, 1.0f};
        const Engine::Color c = m_color.Evaluate(a);
        m_colors[2 * i] = c;
        m_colors[2 * i + 1] = c;
    }
    for (size_t j = 0; j + 1 < n; ++j) {
        // At the limit of 32768 edges the last gap starts at 65532, and its highest index, 65535,
        // just fits 16 bits.
        const auto c = static_cast<uint16_t>(2 * j);
        uint16_t* t = &m_triangles[6 * j];
        t[0] = c;
        t[1] = static_cast<uint16_t>(c + 1);
        t[2] = static_cast<uint16_t>(c + 3);
        t[3] = static_cast<uint16_t>(c + 3);
        t[4] = static_cast<uint16_t>(c + 2);
        t[5] = c;
    }
    // The rebuild is public and can come before Awake has made the mesh.
    if (!m_mesh) {
        m_mesh = std::make_shared<ER::Mesh>();
        m_mesh->MarkDynamic();
    }
    m_mesh->Clear();
    m_mesh->SetVertices(m_vertices);
    m_mesh->SetUVs(m_uvs);
    m_mesh->SetColors(m_colors);
    m_mesh->SetIndices(m_triangles);
}

}  // namespace Oradun::Render
