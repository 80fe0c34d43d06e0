/*
 * Builds the templates of a level's cells once, in the constructor, for a single cell size. Each
 * template holds a lambda that copied the sizes and shape pointers it needs, so colliders appear
 * only when a template is instantiated, and templates stay usable after the palette is gone. Most
 * cells are plain collider pieces around the cell's centre at ground level; a wall cell instead
 * lays its ground and hands a brush the set of wall shapes. Since a box is placed by its centre, a
 * piece standing on the ground sits at half its height.
 */
#include "battle/tiles/TilePalette.h"

#include <string>
#include <vector>

#include "battle/tiles/TileBrush.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/TriangleMesh.h"
#include "engine/scene/Scene.h"

namespace Battle {

using namespace Oradun::Engine;
using Oradun::Physics::BoxCollider;
using Oradun::Physics::CapsuleCollider;
using Oradun::Physics::MeshCollider;
using World::ETileVariantType;
using World::TileBrushEx;

namespace {

// A child of parent at a local position carrying a box collider of that size.
void Box(SceneObject& parent, const std::string& name, Vector3 center, Vector3 size, int layer) {
    SceneObject& o = parent.GetScene().CreateObject(name, &parent.GetTransform());
    o.SetLayer(layer);
    o.GetTransform().SetLocalPosition(center);
    o.AddComponent<BoxCollider>().SetSize(size);
}

void Ground(SceneObject& cell, float c) {
    // The slab hangs below y = 0 so that its top is the walking surface: a depth of 1 puts the
    // centre at -0.5 and the slab from -1 to 0.
    Box(cell, "ground", {0, -TilePalette::kGroundDepth / 2, 0}, {c, TilePalette::kGroundDepth, c},
        kGroundLayer);
}

// The wall shapes in their own orientation (the brush turns them): a core
// with arms out to the cell's edges; an end's arm points to -x, a turn's to
// -x and -z, a T's to -x, +x and -z.
enum Arm { kLeft = 1, kRight = 2, kDown = 4, kUp = 8 };

TilePrefabPtr WallShape(const std::string& name, float c, int arms) {
    return std::make_shared<TilePrefab>(name, [c, arms](SceneObject& o) {
        const float t = c * TilePalette::kWallShare, h = TilePalette::kWallHeight;
        // An arm fills the gap between core and cell edge without overlapping the core. For a cell
        // of 5, t is 2, len 1.5 and mid 1.75, so the arm runs from 1.0 to 2.5, which is the edge
        // where the next cell's arm begins.
        const float len = (c - t) / 2, mid = t / 2 + len / 2;
        Box(o, "core", {0, h / 2, 0}, {t, h, t}, kWallLayer);
        if (arms & kLeft) Box(o, "arm", {-mid, h / 2, 0}, {len, h, t}, kWallLayer);
        if (arms & kRight) Box(o, "arm", {mid, h / 2, 0}, {len, h, t}, kWallLayer);
        if (arms & kDown) Box(o, "arm", {0, h / 2, -mid}, {t, h, len}, kWallLayer);
        if (arms & kUp) Box(o, "arm", {0, h / 2, mid}, {t, h, len}, kWallLayer);
    });
}

}  // namespace

TilePalette::TilePalette(float cellSize) : m_cell(cellSize) {
    const float c = cellSize;
    floor = std::make_shared<TilePrefab>("floor", [c](SceneObject& o) { Ground(o, c); });
    deck = std::make_shared<TilePrefab>("deck", [c](SceneObject& o) {
        // One solid block from the ground slab's underside to the deck's top, so no separate
        // ground is needed: 2 and -1 give a height of 3 and a centre at 0.5.
        const float top = kDeckHeight, bottom = -kGroundDepth;
        Box(o, "deck", {0, (top + bottom) / 2, 0}, {c, top - bottom, c}, kGroundLayer);
    });
    cover = std::make_shared<TilePrefab>("cover", [c](SceneObject& o) {
        Ground(o, c);
        Box(o, "cover", {0, kCoverHeight / 2, 0}, {c * 0.3f, kCoverHeight, c * 0.3f}, kTrimLayer);
    });
    ramp = std::make_shared<TilePrefab>("ramp", [c](SceneObject& o) {
        // Rises towards the cell's +z from the ground to the deck.
        const float e = c / 2;
        std::string error;
        // Both triangles use the same winding, with (second - first) x (third - first) pointing up
        // and towards -z. Keep it when changing the indices, or the two halves of the slope face
        // opposite ways.
        auto mesh = Oradun::Physics::TriangleMesh::Create(
            {{-e, 0, -e}, {e, 0, -e}, {e, kDeckHeight, e}, {-e, kDeckHeight, e}}, {0, 2, 1, 0, 3, 2}, &error);
        SceneObject& surface = o.GetScene().CreateObject("ramp", &o.GetTransform());
        surface.SetLayer(kGroundLayer);
        surface.AddComponent<MeshCollider>().SetMesh(mesh);
    });
    stairs = std::make_shared<TilePrefab>("stairs", [c](SceneObject& o) {
        // Step i covers the cell from its i-th slice to the +z edge.
        for (int i = 0; i < kStairSteps; ++i) {
            // i + 1 makes the last step level with the deck. For a cell of 4, step 0 is 0.25 high
            // and covers the whole cell, while step 7 is 2.0 high and runs from z = 1.5 to 2. The
            // blocks overlap, and the tallest one at a given z forms the tread.
            const float top = kDeckHeight * float(i + 1) / kStairSteps, bottom = -kGroundDepth;
            const float z0 = -c / 2 + c * float(i) / kStairSteps;
            Box(o, "step", {0, (top + bottom) / 2, (z0 + c / 2) / 2}, {c, top - bottom, c / 2 - z0},
                kGroundLayer);
        }
    });

    const float t = c * kWallShare;
    TilePrefabPtr hole = WallShape("wall.hole", c, 0), end = WallShape("wall.end", c, kLeft),
                  straight = WallShape("wall.straight", c, kLeft | kRight),
                  turn = WallShape("wall.turn", c, kLeft | kDown),
                  crossT = WallShape("wall.crossT", c, kLeft | kRight | kDown),
                  cross = WallShape("wall.cross", c, kLeft | kRight | kDown | kUp);
    TilePrefabPtr fill = std::make_shared<TilePrefab>("wall.fill", [c](SceneObject& o) {
        Box(o, "block", {0, kWallHeight / 2, 0}, {c, kWallHeight, c}, kWallLayer);
    });
    // Variants: a round pillar, and a straight wall with a trim along its top.
    TilePrefabPtr roundHole = std::make_shared<TilePrefab>("wall.hole.round", [t](SceneObject& o) {
        SceneObject& p = o.GetScene().CreateObject("pillar", &o.GetTransform());
        p.SetLayer(kWallLayer);
        p.GetTransform().SetLocalPosition({0, kWallHeight / 2, 0});
        auto& cap = p.AddComponent<CapsuleCollider>();
        // The pillar's diameter equals the wall thickness, so it matches the core it replaces.
        cap.SetRadius(t / 2);
        cap.SetHeight(kWallHeight);
    });
    TilePrefabPtr trimmed = std::make_shared<TilePrefab>("wall.straight.trim", [c, t](SceneObject& o) {
        Box(o, "wall", {0, kWallHeight / 2, 0}, {c, kWallHeight, t}, kWallLayer);
        // The trim rests on the wall's top, from 4.0 to 4.2, and is a fifth wider than the wall,
        // so it overhangs on both sides.
        Box(o, "trim", {0, kWallHeight + 0.1f, 0}, {c, 0.2f, t * 1.2f}, kTrimLayer);
    });
    std::vector<World::VariantTile> variants{{ETileVariantType::HOLE, roundHole},
                                             {ETileVariantType::STRAIGHT, trimmed}};
    wall = std::make_shared<TilePrefab>(
        kWallFamily, [c, hole, end, straight, turn, crossT, cross, fill, variants](SceneObject& o) {
            // The wall shapes bring no floor of their own, so the cell lays it here.
            Ground(o, c);
            TileBrushEx& b = o.AddComponent<TileBrushEx>();
            b.m_name = kWallFamily;
            b.m_hole = hole;
            b.m_end = end;
            b.m_straight = straight;
            b.m_turn = turn;
            b.m_crossT = crossT;
            b.m_cross = cross;
            b.m_fill = fill;
            b.m_arVariants = variants;
        });

    // Filled while still mutable, then stored as a pointer to const. It shares the templates that
    // For returns, so both routes give the same objects.
    auto asset = std::make_shared<MapAsset>();
    asset->m_terrain = {floor, deck, ramp, stairs};
    asset->m_wall = {wall};
    asset->m_env = {cover};
    m_asset = std::move(asset);
}

TilePrefabPtr TilePalette::For(ETileKind kind) const {
    switch (kind) {
        case ETileKind::Floor:
            return floor;
        case ETileKind::Deck:
            return deck;
        case ETileKind::Wall:
            return wall;
        case ETileKind::Cover:
            return cover;
        case ETileKind::Ramp:
            return ramp;
        case ETileKind::Stairs:
            return stairs;
        case ETileKind::Empty:
            break;
    }
    // Reached for Empty and for a value outside the enum; callers must be ready for null.
    return nullptr;
}

float TilePalette::SurfaceHeight(ETileKind kind) {
    switch (kind) {
        case ETileKind::Deck:
            return kDeckHeight;
        case ETileKind::Ramp:
        case ETileKind::Stairs:
            // The slope's height midway: z = 0 lies halfway up a deck of 2, so 1. On the stairs
            // the tread changes there from 1.0 to 1.25. Walls and cover fall to the default and
            // report the ground, not their tops.
            return kDeckHeight / 2;
        default:
            return 0.0f;
    }
}

}  // namespace Battle
