/*
 * Gives a loaded level something to see: meshes made from its colliders, ambient light, and a sun
 * with shadows. It first checks that the render scene can draw, then makes one set of materials
 * and walks the object tree of each map cell, adding renderers that share them. It has to run
 * after the wall shapes are chosen, because it dresses the instances that exist at that moment.
 */
#include "battle/tiles/TileLevelLook.h"

#include <memory>
#include <string>
#include <vector>

#include "battle/tiles/Map.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TilePalette.h"
#include "engine/core/EngineContext.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/TriangleMesh.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/shadows/CameraShadows.h"
#include "render/shadows/ShadowCollector.h"

namespace Battle {

using namespace Oradun::Engine;
using namespace Oradun::Engine::Render;

namespace {

// Bounds the recursion of Dress: the cell itself is depth 0, and children below depth 16 stay
// undressed.
constexpr int kMaxDepth = 16;

struct Looks {
    std::shared_ptr<Material> ground, deck, wall, cover, trim, surface;
    std::shared_ptr<Mesh> ramp;  // per triangle mesh, cached for the one ramp shape

    const std::shared_ptr<Material>& For(const SceneObject& o) const {
        const std::string& name = o.Name();
        // Names are tested before layers, so a deck, step or ramp gets the deck material whatever
        // layer it is on.
        if (name == "deck" || name == "step" || name == "ramp") return deck;
        if (o.Layer() == kWallLayer) return wall;
        if (o.Layer() == kTrimLayer) return name == "cover" ? cover : trim;
        return ground;
    }
};

// The surface of a collider's triangles, each with its own upward normal (a
// ramp is walked on from above), drawn from both sides.
std::shared_ptr<Mesh> SurfaceMesh(const Oradun::Physics::TriangleMesh& tris) {
    const auto& v = tris.Vertices();
    const auto& idx = tris.Indices();
    // Every triangle gets three vertices of its own, so the vertex count is the index count
    // rounded down to whole triangles: 10 indices give 9. Above the mesh limit there is no
    // surface, and Dress adds no renderer.
    if (idx.size() / 3 * 3 > Mesh::kMaxVertices) return nullptr;
    std::vector<Vector3> pos, nrm;
    std::vector<uint16_t> out;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vector3 a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
        Vector3 n = Vector3::Cross(b - a, c - a).Normalized();
        // Only the normal is flipped, not the order of the corners, which is why the surface
        // material turns culling off.
        if (n.y < 0) n = n * -1.0f;
        for (const Vector3& p : {a, b, c}) {
            // The index is taken before the push, so it names the vertex added next.
            out.push_back(static_cast<uint16_t>(pos.size()));
            pos.push_back(p);
            nrm.push_back(n);
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(pos));
    mesh->SetNormals(std::move(nrm));
    mesh->SetIndices(std::move(out));
    return mesh;
}

void Dress(SceneObject& o, const Looks& looks, int depth) {
    if (depth > kMaxDepth) return;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> material = looks.For(o);
    // The first collider type found decides the mesh: box, then capsule, then triangle mesh. An
    // object with none gets no renderer, but its children are still visited.
    if (auto* box = o.GetComponent<Oradun::Physics::BoxCollider>()) {
        mesh = Mesh::Box(box->size);
    } else if (auto* cap = o.GetComponent<Oradun::Physics::CapsuleCollider>()) {
        // A capsule is drawn as a cylinder of its full width: radius 0.5 and height 2 give 1 x 2 x
        // 1.
        mesh = Mesh::Cylinder({cap->radius * 2, cap->height, cap->radius * 2});
    } else if (auto* surface = o.GetComponent<Oradun::Physics::MeshCollider>(); surface && surface->mesh) {
        mesh = SurfaceMesh(*surface->mesh);
        material = looks.surface;
    }
    // An object that already has a renderer keeps it, so a template's own look isn't replaced.
    if (mesh && !o.GetComponent<MeshRenderer>()) {
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetMesh(std::move(mesh));
        r.SetSharedMaterial(material);
    }
    for (Transform* child : o.GetTransform().Children()) Dress(child->Object(), looks, depth + 1);
}

}  // namespace

bool AddTileLevelLooks(TileLevel& level, const TileLevelLook& look) {
    Scene& scene = level.GetScene();
    RenderScene& rs = RenderScene::Of(scene.Context());
    Map* map = level.GetMap();
    // Returns before anything is changed, so false leaves the level and the render settings as
    // they were.
    if (rs.ShaderDirectory().empty() || !map) return false;
    const auto shader = rs.FindShader("ShadowedLit");
    auto make = [&](const Color& c) {
        auto m = std::make_shared<Material>(shader);
        m->SetMainColor(c);
        return m;
    };
    // The order must follow the fields of Looks. The surface material has the deck's colour but is
    // a separate object, so that its culling can differ.
    Looks looks{make(look.ground), make(look.deck), make(look.wall), make(look.cover),
                make(look.trim),   make(look.deck), nullptr};
    looks.surface->State().cull = CullMode::Off;
    for (int y = 0; y < map->height; ++y)
        for (int x = 0; x < map->width; ++x)
            if (SceneObject* cell = map->GetCell(x, y)) Dress(*cell, looks, 0);

    // These settings belong to the render scene, not to the level, so they light everything drawn
    // in it.
    rs.Settings().ambientLight = look.ambient;
    rs.Settings().ambientGroundLight = look.ambientGround;
    // A child of the level, so it belongs to the same object tree. Each call that gets this far
    // creates another one.
    SceneObject& sunObject = scene.CreateObject("Sun", &level.GetTransform());
    sunObject.GetTransform().SetRotation(
        Quaternion::Euler(look.sunAngles.x, look.sunAngles.y, look.sunAngles.z));
    Light& sun = sunObject.AddComponent<Light>();
    sun.color = look.sunColor;
    auto& collector = sunObject.AddComponent<Oradun::Game::Shadows::ShadowCollector>();
    collector._lods = {Oradun::Game::Shadows::DefaultShadowLOD(rs)};
    // Everything of the level: the ground's depth below, the walls' trims above.
    const float s = map->cellSize;
    // The box starts at the grid's corner and reaches one unit above the walls. A map of 20 by 10
    // cells of 10 units gives 200 along x and 100 along z.
    collector._sceneBoundsMin = {0.0f, -TilePalette::kGroundDepth, 0.0f};
    collector._sceneBoundsMax = {s * float(map->width), TilePalette::kWallHeight + 1.0f,
                                 s * float(map->height)};
    return true;
}

}  // namespace Battle
