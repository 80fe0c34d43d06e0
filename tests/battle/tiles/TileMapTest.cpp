/*
 * Checks how a grid of tiles picks a shape for a cell from its matching neighbours and how one
 * change spreads to others. Family builds prefabs whose instances carry a brush, and MapFixture
 * sets up a map with 10-unit cells in a test context of its own. The tests place prefabs with
 * ReplaceCell, which also updates the surroundings, and read back the brush's state and current
 * view. PlaceTile puts a tile down without that update, so tests that drive updates by hand start
 * from it. Other tests cover the grid's limits, seeded variants, environment objects and the
 * clearing of cells at level start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "battle/tiles/Map.h"
#include "battle/tiles/TileBrush.h"
#include "engine/core/LogType.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/scene/Scene.h"
#include "tests/support/engine/TestContext.h"

using namespace Battle;
using namespace Battle::World;
using namespace Oradun::Engine;

namespace {

// No build function is given, so an instance is known only by its object name, which ViewName
// compares. Such a tile has no brush and matches no family. Two calls with one name still give
// different pointers.
TilePrefabPtr Marker(const std::string& name) {
    return std::make_shared<TilePrefab>(name, nullptr);
}

struct Family {
    explicit Family(std::string familyName) : name(std::move(familyName)) {}
    std::string name;
    TilePrefabPtr hole = Marker("hole"), straight = Marker("straight"), cross = Marker("cross"),
                  crossT = Marker("crossT"), fill = Marker("fill"), end = Marker("end"),
                  turn = Marker("turn");
    std::vector<VariantTile> variants;
    // Other family names under which a neighbour's lookup also accepts this tile. The list does
    // not widen what this tile itself looks for.
    std::vector<std::string> neighbors;
    // Chooses TileBrushEx, the only one of the two brushes that receives the variants; when false
    // the variants list is ignored.
    bool extended = false;

    TilePrefabPtr Prefab() const {
        // The lambda needs a copy of its own, because many prefabs are made from a temporary
        // Family that is gone before the first instance is built. Changing a Family after this
        // call does not alter the prefab, though the shape prefabs are shared through their
        // pointers.
        Family f = *this;
        return std::make_shared<TilePrefab>(name, [f](SceneObject& o) {
            // Both branches bind as the base type, so the common fields are filled in one place.
            TileBrush& b = f.extended ? o.AddComponent<TileBrushEx>() : o.AddComponent<TileBrush>();
            b.m_name = f.name;
            b.m_hole = f.hole;
            b.m_straight = f.straight;
            b.m_cross = f.cross;
            b.m_crossT = f.crossT;
            b.m_fill = f.fill;
            b.m_end = f.end;
            b.m_turn = f.turn;
            b.Neighbors = f.neighbors;
            // The cast holds only because the same flag chose the component type above.
            if (f.extended) static_cast<TileBrushEx&>(b).m_arVariants = f.variants;
        });
    }
};

// Members are initialised in the order they are declared, so the context must stay before the
// scene taken from it, and the scene before the map. With 10-unit cells, cell (2,1) has its centre
// at x = 2 * 10 + 5 = 25 and z = 1 * 10 + 5 = 15.
struct MapFixture {
    explicit MapFixture(int w, int h, uint32_t seed = 1) : t(seed) { map.Resize(w, h, 10.0f); }
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();
    Map& map = scene.CreateObject("Map").AddComponent<Map>();

    // Null for a cell outside the grid, an empty cell or a tile without a brush. The helpers below
    // dereference the result unchecked, so call them only where a brush stands.
    TileBrush* Brush(int x, int y) const {
        SceneObject* c = map.GetCell(x, y);
        return c ? c->GetComponent<TileBrush>() : nullptr;
    }
    ETileState State(int x, int y) const { return Brush(x, y)->State; }
    // The brush holds a handle to its view, so the scene has to resolve it; a view that no longer
    // exists gives an empty name.
    std::string ViewName(int x, int y) const {
        SceneObject* v = scene.Find(Brush(x, y)->m_currView);
        return v ? v->Name() : "";
    }
    // The angle is relative to the view's parent. Unlike ViewName, this has no check for a view
    // that is gone.
    float ViewTurn(int x, int y) const {
        return scene.Find(Brush(x, y)->m_currView)->GetTransform().LocalEulerAngles().y;
    }
};

TEST(TileMap, ALoneCellIsAHoleAndAMatchingRightNeighbourMakesTwoEnds) {
    MapFixture f(4, 3);
    const TilePrefabPtr wall = Family{"wall"}.Prefab();
    f.map.ReplaceCell(1, 1, wall);
    EXPECT_EQ(f.State(1, 1), ETileState::HOLE);
    EXPECT_EQ(f.ViewName(1, 1), "hole");

    // Only (2,1) is placed here, yet (1,1) must change as well, from HOLE to END_RIGHT. The state
    // names the side on which the match lies, so the two ends name opposite sides.
    f.map.ReplaceCell(2, 1, wall);
    EXPECT_EQ(f.State(1, 1), ETileState::END_RIGHT);
    EXPECT_EQ(f.State(2, 1), ETileState::END_LEFT);
    EXPECT_EQ(f.ViewName(1, 1), "end");
    EXPECT_NEAR(f.ViewTurn(1, 1), 180.0f, 1e-3f);
    // The cell sits at its centre, a child of the map.
    EXPECT_EQ(f.map.GetCell(2, 1)->GetTransform().Position(), Vector3(25.0f, 0.0f, 15.0f));
    EXPECT_EQ(f.map.GetCell(2, 1)->GetTransform().Parent(), &f.map.GetTransform());
    EXPECT_EQ(f.map.GetCell(2, 1)->Name(), "wall");
}

// Every combination of the four side neighbours, from the shape table.
TEST(TileMap, TheSideNeighboursChooseTheShapeAndItsTurn) {
    // Up is y + 1, down y - 1, left x - 1 and right x + 1, as the placements in the loop show.
    struct Case {
        bool up, down, left, right;
        ETileState state;
        const char* view;
        float turn;  // degrees, NAN: the template's own rotation
    };
    // NAN never equals itself, so the check in the loop has to use isnan and not a comparison.
    const float none = NAN;
    const Case cases[] = {
        {false, false, false, false, ETileState::HOLE, "hole", none},
        {false, false, false, true, ETileState::END_RIGHT, "end", 180},
        {false, false, true, false, ETileState::END_LEFT, "end", none},
        {false, false, true, true, ETileState::STRAIGHT_LEFT, "straight", 0},
        {false, true, false, false, ETileState::END_DOWN, "end", 270},
        {false, true, false, true, ETileState::TURN_RIGHT, "turn", 270},
        {false, true, true, false, ETileState::TURN_LEFT, "turn", none},
        {false, true, true, true, ETileState::CROSS_T_DOWN, "crossT", none},
        {true, false, false, false, ETileState::END_UP, "end", 90},
        {true, false, false, true, ETileState::TURN_UP, "turn", 180},
        {true, false, true, false, ETileState::TURN_DOWN, "turn", 90},
        {true, false, true, true, ETileState::CROSS_T_UP, "crossT", 180},
        {true, true, false, false, ETileState::STRAIGHT_UP, "straight", 90},
        {true, true, false, true, ETileState::CROSS_T_RIGHT, "crossT", 270},
        {true, true, true, false, ETileState::CROSS_T_LEFT, "crossT", 90},
        {true, true, true, true, ETileState::CROSS, "cross", none},
    };
    Family fam{"wall"};
    // A template with a rotation of its own, kept where the table gives no turn.
    fam.end = std::make_shared<TilePrefab>("end", nullptr, Quaternion::Euler(0, 45, 0));
    // 45 degrees is none of the turns in the table, so a turn that was lost or wrongly applied
    // shows up. The straight prefab needs no rotation, since both its rows give a turn, and fill
    // does not occur while the diagonals hold floor.
    fam.turn = std::make_shared<TilePrefab>("turn", nullptr, Quaternion::Euler(0, 45, 0));
    fam.crossT = std::make_shared<TilePrefab>("crossT", nullptr, Quaternion::Euler(0, 45, 0));
    fam.hole = std::make_shared<TilePrefab>("hole", nullptr, Quaternion::Euler(0, 45, 0));
    fam.cross = std::make_shared<TilePrefab>("cross", nullptr, Quaternion::Euler(0, 45, 0));
    const TilePrefabPtr wall = fam.Prefab();
    const TilePrefabPtr floor = Marker("floor");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.state)));
        MapFixture f(3, 3);
        // An empty cell inside the grid logs an error when a neighbour looks at it. Filling the
        // grid with floor, which has no brush, keeps the error count checked below at zero.
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) f.map.ReplaceCell(x, y, floor);
        f.map.ReplaceCell(1, 1, wall);
        // The centre already stands, so each of these placements has to reach it through the
        // update of its surroundings.
        if (c.up) f.map.ReplaceCell(1, 2, wall);
        if (c.down) f.map.ReplaceCell(1, 0, wall);
        if (c.left) f.map.ReplaceCell(0, 1, wall);
        if (c.right) f.map.ReplaceCell(2, 1, wall);
        EXPECT_EQ(f.State(1, 1), c.state);
        EXPECT_EQ(f.ViewName(1, 1), c.view);
        // The turn replaces the template's rotation and is not added to it: END_UP on the 45
        // degree template gives 90, not 135.
        EXPECT_NEAR(f.ViewTurn(1, 1), std::isnan(c.turn) ? 45.0f : c.turn, 1e-3f);
        EXPECT_EQ(f.t.log.Count(ELogType::Error), 0u);
    }
}

TEST(TileMap, APlusIsACrossUntilADiagonalMatchesThenAFill) {
    MapFixture f(3, 3);
    const TilePrefabPtr wall = Family{"wall"}.Prefab();
    // The first entry spells out std::pair so that the type of the whole list can be deduced.
    for (auto [x, y] : {std::pair{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}}) f.map.ReplaceCell(x, y, wall);
    EXPECT_EQ(f.State(1, 1), ETileState::CROSS);
    EXPECT_EQ(f.State(0, 1), ETileState::END_RIGHT);
    // With all four sides matching, one diagonal is enough for FILL, and the later corners do not
    // change it. The corner (0,0) has matches only above and to the right, hence TURN_UP; its
    // matching diagonal (1,1) does not count without the four sides.
    f.map.ReplaceCell(2, 2, wall);
    EXPECT_EQ(f.State(1, 1), ETileState::FILL);
    EXPECT_EQ(f.ViewName(1, 1), "fill");
    for (auto [x, y] : {std::pair{0, 0}, {2, 0}, {0, 2}}) f.map.ReplaceCell(x, y, wall);
    EXPECT_EQ(f.State(1, 1), ETileState::FILL);
    EXPECT_EQ(f.State(0, 0), ETileState::TURN_UP);
}

TEST(TileMap, NeighbourNamesAndOtherFamilies) {
    MapFixture f(3, 1);
    Family rock{"rock"};
    rock.neighbors = {"wall"};
    f.map.ReplaceCell(0, 0, Family{"wall"}.Prefab());
    f.map.ReplaceCell(1, 0, rock.Prefab());
    f.map.ReplaceCell(2, 0, Family{"grass"}.Prefab());
    // The rock counts as a wall for the wall, the wall is no rock, the grass matches nothing.
    EXPECT_EQ(f.State(0, 0), ETileState::END_RIGHT);
    EXPECT_EQ(f.State(1, 0), ETileState::HOLE);
    EXPECT_EQ(f.State(2, 0), ETileState::HOLE);
    // The lookup accepts the tile's own name or one from its neighbour list, so the rock is found
    // under both.
    EXPECT_EQ(f.map.GetTileBrush(1, 0, "wall"), f.Brush(1, 0));
    EXPECT_EQ(f.map.GetTileBrush(1, 0, "rock"), f.Brush(1, 0));
    EXPECT_EQ(f.map.GetTileBrush(0, 0, "rock"), nullptr);
}

TEST(TileMap, UpdateReportsAChangeOnlyOnce) {
    MapFixture f(2, 1);
    f.map.ReplaceCell(1, 0, Marker("floor"));
    // Instantiated and placed by hand, because ReplaceCell would already have run the update and
    // left the first call nothing to report.
    SceneObject& tile = Family{"wall"}.Prefab()->Instantiate(f.scene, nullptr, {});
    f.map.PlaceTile(0, 0, tile);
    TileBrush& b = *tile.GetComponent<TileBrush>();
    EXPECT_EQ(b.State, ETileState::NONE);
    // A fresh brush is at NONE, so settling on HOLE counts as a change. The second call must
    // return false and keep the same view; that result is what brings a spread to its end.
    EXPECT_TRUE(b.UpdateTile(0, 0, f.map));
    const ObjectHandle view = b.m_currView;
    EXPECT_FALSE(b.UpdateTile(0, 0, f.map));
    EXPECT_EQ(b.m_currView, view);
    EXPECT_EQ(b.State, ETileState::HOLE);
}

TEST(TileMap, PositionsAndCellsOutsideTheGridChangeNothing) {
    MapFixture f(3, 2);
    const TilePrefabPtr wall = Family{"wall"}.Prefab();
    f.map.ReplaceCell(0, 0, wall);
    // Both baselines are taken after the one real cell, so anything created or logged by the
    // refused calls below would show.
    const size_t objects = f.scene.LiveObjectCount();
    const size_t errors = f.t.log.Count(ELogType::Error);  // its empty neighbours
    f.map.ReplaceCell(-1, 0, wall);
    f.map.ReplaceCell(3, 0, wall);
    f.map.ReplaceCell(0, 2, wall);
    // -0.5 / 10 is -0.05, which a plain cast to int would cut to 0; only rounding down gives
    // column -1.
    f.map.ReplaceCell({-0.5f, 0, 5}, wall);  // just left of the grid, not column 0
    f.map.ReplaceCell({5, 0, 20.0f}, wall);
    f.map.RotateCell(7, 7, Quaternion::Euler(0, 90, 0));
    f.map.RotateCell({-3, 0, -3});
    SceneObject& stray = f.scene.CreateObject("stray");
    // A refused tile stays as it was, neither attached to the map nor destroyed, which is why the
    // count below is objects + 1.
    f.map.InsertTile(-1, -1, stray);
    EXPECT_EQ(stray.GetTransform().Parent(), nullptr);
    EXPECT_EQ(f.scene.LiveObjectCount(), objects + 1);
    EXPECT_EQ(f.State(0, 0), ETileState::HOLE);

    struct Probe {
        Vector3 pos;
        std::optional<CellPos> cell;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Lower edges belong to the grid and upper ones do not: x = 29.99 is in column 2, x = 30 is
    // outside. NAN, the infinities and 3e38 must be ruled out before any conversion to int, since
    // converting a float that does not fit is undefined behaviour.
    const Probe probes[] = {
        {{0, 0, 0}, CellPos{0, 0}},    {{29.99f, 0, 19.99f}, CellPos{2, 1}}, {{30, 0, 5}, std::nullopt},
        {{5, 0, 20}, std::nullopt},    {{-0.01f, 0, 5}, std::nullopt},       {{5, 0, -9.9f}, std::nullopt},
        {{NAN, 0, 5}, std::nullopt},   {{5, 0, inf}, std::nullopt},          {{-inf, 0, 5}, std::nullopt},
        {{3e38f, 0, 5}, std::nullopt},
    };
    for (const Probe& p : probes) EXPECT_EQ(f.map.CellAt(p.pos), p.cell) << p.pos.x << "," << p.pos.z;

    EXPECT_EQ(f.map.GetCell(-1, 0), nullptr);
    EXPECT_EQ(f.map.GetCell(0, 2), nullptr);
    EXPECT_EQ(f.map.GetTileBrush(3, 0, "wall"), nullptr);
    // Looking outside the grid logs nothing. This has to be compared before the lookup of the
    // empty cell (1,1) below, which does log.
    EXPECT_EQ(f.t.log.Count(ELogType::Error), errors);
    EXPECT_THROW(f.map.CellOrThrow(3, 1), std::out_of_range);
    EXPECT_THROW(f.map.CellOrThrow(1, 1), std::out_of_range);  // empty
    EXPECT_EQ(&f.map.CellOrThrow(0, 0), f.map.GetCell(0, 0));
    // An empty cell inside the grid is reported.
    EXPECT_EQ(f.map.GetTileBrush(1, 1, "wall"), nullptr);
    // Cells are numbered row by row: y * width + x = 1 * 3 + 1 = 4.
    EXPECT_TRUE(f.t.log.Contains("Found NULL cell (1,1) - index:4"));
}

TEST(TileMap, GridSizesOutsideTheLimitsAreRefused) {
    MapFixture f(2, 2);
    // NAN needs a case of its own because every ordered comparison with it is false, so a test
    // such as size <= 0 would let it pass.
    for (auto [w, h, c] : {std::tuple{0, 1, 10.0f},
                           {1, -1, 10.0f},
                           {Map::kMaxSide + 1, 1, 10.0f},
                           {2, 2, 0.0f},
                           {2, 2, NAN},
                           {2, 2, 1e9f}})
        EXPECT_THROW(f.map.Resize(w, h, c), MapError);
    // A refused size must not be half applied; the grid keeps the values the fixture gave it.
    EXPECT_EQ(f.map.width, 2);
    EXPECT_EQ(f.map.cellSize, 10.0f);
}

// The recursion the work list stands for, over the map's public parts.
void RecursiveUpdate(Map& map, int x, int y, std::vector<CellPos>& visits) {
    for (const auto& d : Map::kUpdateOrder) {
        const int nx = x + d[0], ny = y + d[1];
        SceneObject* cell = map.GetCell(nx, ny);
        TileBrush* b = cell ? cell->GetComponent<TileBrush>() : nullptr;
        // Empty cells, positions off the grid and tiles without a brush are not visits. The map's
        // own hook has to leave them out too, or the two lists differ.
        if (!b) continue;
        visits.push_back({nx, ny});
        // Descending before the remaining offsets are tried is what makes the order depth first. A
        // branch ends where UpdateTile reports no change.
        if (b->UpdateTile(nx, ny, map)) RecursiveUpdate(map, nx, ny, visits);
    }
}

TEST(TileMap, TheWorkListVisitsInTheOrderOfTheRecursion) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        MapFixture byList(7, 6), byRecursion(7, 6);
        // A source apart from both maps' contexts, so picking cells uses up none of their draws.
        Random pick(seed);
        const TilePrefabPtr wall = Family{"wall"}.Prefab();
        const TilePrefabPtr rock = Family{"rock"}.Prefab();
        std::vector<CellPos> listVisits, recursionVisits;
        byList.map.onTileVisit = [&](int x, int y) { listVisits.push_back({x, y}); };
        for (int step = 0; step < 30; ++step) {
            // Range leaves out its upper bound, so x runs from 0 to 6 and y from 0 to 5. On the
            // next line one value in four gives a rock, which mixes two families that do not match
            // each other.
            const int x = pick.Range(0, 7), y = pick.Range(0, 6);
            const TilePrefabPtr& tmpl = pick.Range(0, 4) == 0 ? rock : wall;
            byList.map.ReplaceCell(x, y, tmpl);
            // The same cell placed without its update, then the recursion.
            if (SceneObject* old = byRecursion.map.GetCell(x, y)) byRecursion.scene.Destroy(*old);
            byRecursion.map.PlaceTile(x, y, tmpl->Instantiate(byRecursion.scene, nullptr, {}));
            RecursiveUpdate(byRecursion.map, x, y, recursionVisits);
        }
        // Both lists grow over all 30 steps, so this one comparison covers the whole sequence, not
        // just the last placement.
        ASSERT_EQ(listVisits, recursionVisits);
        for (int x = 0; x < 7; ++x)
            for (int y = 0; y < 6; ++y)
                if (byList.Brush(x, y)) {
                    EXPECT_EQ(byList.State(x, y), byRecursion.State(x, y));
                }
    }
}

TEST(TileMap, AChainOfChangesSpreadsDepthFirst) {
    // A row of four: inserting the last cell changes its left neighbour,
    // whose update is visited before the remaining neighbours of the first.
    MapFixture f(4, 1);
    const TilePrefabPtr wall = Family{"wall"}.Prefab();
    for (int x = 0; x < 3; ++x) f.map.ReplaceCell(x, 0, wall);
    std::vector<CellPos> visits;
    // Set only once the first three cells stand, so the list holds the visits of the last
    // insertion alone.
    f.map.onTileVisit = [&](int x, int y) { visits.push_back({x, y}); };
    f.map.ReplaceCell(3, 0, wall);
    // (2,0) turns from an end into a straight: the update around it runs at
    // once ((1,0) stays; (3,0) takes its shape and updates around itself),
    // and only then the first update reaches (3,0).
    const std::vector<CellPos> expected{{2, 0}, {1, 0}, {3, 0}, {2, 0}, {3, 0}, {2, 0}, {3, 0}};
    // Nested, the seven visits read (2,0) [(1,0) (3,0) [(2,0) (3,0)] (2,0)] (3,0), where a bracket
    // holds the visits started by the change just before it. A cell comes after its left and right
    // neighbours in its own update.
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(f.State(2, 0), ETileState::STRAIGHT_LEFT);
    EXPECT_EQ(f.State(3, 0), ETileState::END_LEFT);
}

// A variant's index counts only the entries of its own shape, with the base prefab as 0. HOLE
// therefore has three candidates and END four, although the list interleaves them; a shape without
// entries has index 0 alone.
Family VariantFamily() {
    Family fam{"wall"};
    fam.extended = true;
    fam.variants = {{ETileVariantType::HOLE, Marker("hole.b")},
                    {ETileVariantType::END, Marker("end.b")},
                    {ETileVariantType::HOLE, Marker("hole.c")},
                    {ETileVariantType::END, Marker("end.c")},
                    {ETileVariantType::END, Marker("end.d")}};
    return fam;
}

TEST(TileMap, VariantsAreDrawnFromTheContextsSeededSource) {
    const std::vector<std::string> holes{"hole", "hole.b", "hole.c"};
    const std::vector<std::string> ends{"end", "end.b", "end.c", "end.d"};
    for (uint32_t seed : {1u, 7u, 12345u}) {
        SCOPED_TRACE(seed);
        MapFixture f(3, 1, seed);
        const TilePrefabPtr wall = VariantFamily().Prefab();
        f.map.ReplaceCell(0, 0, wall);
        f.map.ReplaceCell(1, 0, wall);
        // The draws in order: the hole of (0,0), then the two ends in the
        // visit order ((0,0) changes first; (1,0) never was a hole).
        Random expected(seed);
        // The value is not needed, but the draw must be made because it moves the source on;
        // without it both ends would be compared with the wrong draws.
        expected.Range(0, 3);
        const int end0 = expected.Range(0, 4);
        const int end1 = expected.Range(0, 4);
        auto* b0 = static_cast<TileBrushEx*>(f.Brush(0, 0));
        auto* b1 = static_cast<TileBrushEx*>(f.Brush(1, 0));
        EXPECT_EQ(b0->m_iVariantId, end0);
        EXPECT_EQ(b1->m_iVariantId, end1);
        EXPECT_EQ(f.ViewName(0, 0), ends[size_t(end0)]);
        EXPECT_EQ(f.ViewName(1, 0), ends[size_t(end1)]);
    }
}

TEST(TileMap, WithoutRandomTilesACopiedCellKeepsItsVariant) {
    MapFixture f(3, 1, 99);
    f.t.ctx.Module<TileSettings>().s_bNoRandomTile = true;
    const TilePrefabPtr wall = VariantFamily().Prefab();
    f.map.ReplaceCell(0, 0, wall);  // no variant yet: drawn once
    auto* b0 = static_cast<TileBrushEx*>(f.Brush(0, 0));
    const int drawn = b0->m_iVariantId;
    ASSERT_GE(drawn, 0);
    // The copy carries the chosen index in variantId, and the brush made from it takes that index
    // and does not draw. Its only neighbour is still empty, so it becomes a HOLE like its source,
    // and the same index leads to the same view.
    const TilePrefabPtr copy = f.map.CopyCell(0, 0);
    ASSERT_EQ(copy->variantId, drawn);
    f.map.ReplaceCell(2, 0, copy);
    auto* b2 = static_cast<TileBrushEx*>(f.Brush(2, 0));
    EXPECT_EQ(b2->m_iVariantId, drawn);
    EXPECT_EQ(f.ViewName(2, 0), f.ViewName(0, 0));

    // An index the shape has no candidate for falls back to 0 with a warning.
    f.map.ReplaceCell(1, 0, wall->WithVariant(3));  // a straight has one candidate only
    EXPECT_TRUE(f.t.log.Contains("Varian random ID=3, out of bound"));
    auto* b1 = static_cast<TileBrushEx*>(f.Brush(1, 0));
    EXPECT_EQ(b1->m_iVariantId, 0);
    EXPECT_EQ(f.ViewName(1, 0), "straight");

    // The switch belongs to its client: another context still draws.
    MapFixture other(1, 1, 99);
    EXPECT_FALSE(other.t.ctx.Module<TileSettings>().s_bNoRandomTile);
}

TEST(TileMap, ReplacingACellKeepsTheOldCellsRotationUnlessItIsABrush) {
    MapFixture f(2, 1);
    const TilePrefabPtr floor = Marker("floor");
    f.map.ReplaceCell(0, 0, floor);
    // The position falls in cell (0,0). No angle is passed, and the check below shows the default
    // to be a quarter turn.
    f.map.RotateCell({5, 0, 5});
    f.map.ReplaceCell(0, 0, Marker("ramp"));
    EXPECT_NEAR(f.map.GetCell(0, 0)->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
    // A brush takes its turn from its neighbours, so the 90 degrees left by the ramp must not
    // carry over to the new cell.
    f.map.ReplaceCell(0, 0, Family{"wall"}.Prefab());
    EXPECT_EQ(f.map.GetCell(0, 0)->GetTransform().Rotation(), Quaternion::Identity());
    f.map.ReplaceCell(0, 0, nullptr);
    EXPECT_EQ(f.map.GetCell(0, 0), nullptr);
}

TEST(TileMap, AssetLookupByName) {
    MapFixture f(1, 1);
    MapAsset asset;
    // Two prefabs share the name rock, so the result shows which list comes first: terrain wins
    // over wall. The checks compare pointers, as the names could not tell them apart.
    const TilePrefabPtr terrainRock = Marker("rock"), wallRock = Marker("rock"), env = Marker("tree");
    asset.m_wall = {wallRock};
    asset.m_terrain = {Marker("grass"), terrainRock};
    asset.m_env = {env};
    EXPECT_EQ(asset.GetByName("rock", f.t.ctx.Log()), terrainRock);
    EXPECT_EQ(asset.GetByName("tree", f.t.ctx.Log()), env);
    EXPECT_EQ(asset.GetByName("lava", f.t.ctx.Log()), nullptr);
    EXPECT_TRUE(f.t.log.Contains("Cant find prefab by name <lava>"));
}

TEST(TileMap, EnvironmentObjects) {
    MapFixture f(4, 4, 3);
    const TilePrefabPtr tree = Marker("tree");
    f.map.AddEnvObj({5, 0, 5}, tree, Quaternion::Identity(), false);
    f.map.AddEnvObj({5.5f, 0, 5}, tree, Quaternion::Identity(), true);  // replaces the first
    SceneObject* far = f.map.AddEnvObj({20, 0, 20}, tree, Quaternion::Identity(), true);
    // Three additions leave two objects: the second tree, 0.5 units from the first, took its
    // place, while the far one stands on its own.
    EXPECT_EQ(f.map.EnvCount(), 2u);
    EXPECT_EQ(f.map.GetEnvObjects({5, 0, 5}, 1.0f).size(), 1u);
    f.map.RotateEnvObj({5.5f, 0, 5}, tree);
    EXPECT_NEAR(f.map.GetEnvObjects({5, 0, 5}, 1.0f)[0]->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
    // The far tree is switched off and on again, not destroyed, so the pointer taken above stays
    // usable.
    f.map.FillEnv(0.0f);
    EXPECT_FALSE(far->ActiveSelf());
    f.map.FillEnv(1.0f);
    EXPECT_TRUE(far->ActiveSelf());
    f.map.EnableEnv(false);
    // The search by position also returns inactive objects; otherwise there would be no element 0
    // to look at.
    EXPECT_FALSE(f.map.GetEnvObjects({5, 0, 5}, 1.0f)[0]->ActiveSelf());
    // The tree at (5.5,0,5) is about 7.4 units from the origin and is removed; the one at
    // (20,0,20) is about 28.3 away and stays.
    f.map.RemoveEnvObj({0, 0, 0}, tree, 10.0f);
    EXPECT_EQ(f.map.EnvCount(), 1u);
    EXPECT_FALSE(f.map.UndoEnable());
}

TEST(TileMap, LevelStartDropsCellsWithNothingToShowOrCollideWith) {
    MapFixture f(3, 1);
    // The collider sits on a child object, so the search for something to collide with has to look
    // below the cell itself.
    auto solid = std::make_shared<TilePrefab>("solid", [](SceneObject& o) {
        o.GetScene().CreateObject("box", &o.GetTransform()).AddComponent<Oradun::Physics::BoxCollider>();
    });
    f.map.ReplaceCell(0, 0, solid);
    f.map.ReplaceCell(1, 0, Marker("empty"));
    f.map.ReplaceCell(2, 0, Family{"wall"}.Prefab());  // its shape views are empty too
    // The clearing belongs to the level's start and not to placement, so a frame has to run before
    // the cells are checked.
    f.t.ctx.Loop().RunFrames(1, 0.1f);
    EXPECT_NE(f.map.GetCell(0, 0), nullptr);
    EXPECT_EQ(f.map.GetCell(1, 0), nullptr);
    EXPECT_EQ(f.map.GetCell(2, 0), nullptr);
}

TEST(TileMap, ASpreadOverAWholeLargeMapRunsWithoutDeepRecursion) {
    // Cells placed without their updates, then one update: every change
    // starts another around it, a chain as long as the map (the recursive
    // form would nest once per cell).
    constexpr int kSide = 256;
    MapFixture f(kSide, kSide);
    Family bare{"wall"};
    // Without shape prefabs there are no views to build for the 65,536 cells, and the checks below
    // read only states.
    bare.hole = bare.straight = bare.cross = bare.crossT = bare.fill = bare.end = bare.turn = nullptr;
    const TilePrefabPtr wall = bare.Prefab();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) f.map.PlaceTile(x, y, wall->Instantiate(f.scene, nullptr, {}));
    // The bound at the end is 256 * 256 * 9 + 9 = 589,833: nine visits for each cell's single
    // change and nine for the opening call, which no change started. Cells at the border have
    // fewer neighbours, so the count may stay below it.
    size_t visits = 0;
    f.map.onTileVisit = [&](int, int) { ++visits; };
    // One call in a corner is enough, because every brush is still at NONE and its first update
    // counts as a change that carries the spread further.
    f.map.OnUpdateTile(0, 0);
    // Nothing matches beyond the border: (0,0) has only up and right, the opposite corner only
    // down and left, and the middle of the bottom row lacks down.
    EXPECT_EQ(f.State(0, 0), ETileState::TURN_UP);
    EXPECT_EQ(f.State(kSide - 1, kSide - 1), ETileState::TURN_LEFT);
    EXPECT_EQ(f.State(kSide / 2, 0), ETileState::CROSS_T_UP);
    EXPECT_EQ(f.State(kSide / 2, kSide / 2), ETileState::FILL);
    // Each cell changed once, and each change looked at its nine cells.
    EXPECT_LE(visits, size_t(kSide) * kSide * 9 + 9);
}

}  // namespace
