/*
 * Builds small levels from text and checks the result: cells, wall shapes, layers, markers,
 * navigation mesh and looks. ParseTileLevel turns the text into a description, or throws with the
 * line at fault, and LoadTileLevel builds the objects and the mesh from it in a scene; the asset
 * route reads the same lines out of JSON first. Most tests share one map of two floors, in which a
 * single cell decides whether the floors are joined. Looks appear only where a render scene was
 * set up before the load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/tiles/TileBrush.h"
#include "battle/tiles/TileLevel.h"
#include "battle/tiles/TileLevelFile.h"
#include "battle/tiles/TilePalette.h"
#include "client/game/world/objects/BonusGenerator.h"
#include "client/game/world/objects/PlayerSpawnPoint.h"
#include "engine/assets/AssetStore.h"
#include "engine/core/LogType.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavQuery.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Light.h"
#include "engine/render/RenderScene.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/shadows/ShadowCollector.h"
#include "tests/support/engine/TestContext.h"

using namespace Battle;
using namespace Oradun::Engine;
using MMO::Common::World::EGameRules;

namespace {

// A ground floor on the left and a deck 2 units up on the right, walled in
// and apart; the middle cell of column 3 links them.
std::string TwoLevels(const std::string& link) {
    // Seven columns by five rows, the top row being y = 4. The link lands in cell (3,2), which
    // covers x 30 to 40 and z 20 to 30 at the default cell size of 10. A spawn line gives team,
    // point, x and y; a bonus line gives x, y, type and, if wanted, a fixed bonus. The numbers in
    // the tests below follow from this map.
    return "// two floors\n"
           "name split\n"
           "row # # # # # # #\n"
           "row # . . # = = #\n"
           "row # . . " +
           link +
           " = = #\n"
           "row # . . # = = #\n"
           "row # # # # # # #\n"
           "spawn 0 0 1 2\n"
           "spawn 1 0 5 2\n"
           "spawn 1 1 4 1\n"
           "bonus 2 1 1\n"
           "bonus 5 3 2 17\n"
           "rules TEAM_DEATHMATCH\n"
           "rules CTF\n";
}

// Owns the context and with it the scene, so a TileLevel returned by Load is valid only as long as
// the fixture.
struct LevelFixture {
    RcTest::TestContext t;
    Scene& scene = t.ctx.Module<Scene>();

    TileLevel& Load(const std::string& text, const TileLevelHooks& hooks = {}) {
        return LoadTileLevel(scene, ParseTileLevel(text, "test"), hooks);
    }
};

// Searches from the first spawn point of team 0 on the ground to that of team 1 on the deck. Both
// points must exist, as their lookups are not checked. The full mask leaves no kind of ground out
// of the search.
NavPath PathBetweenSpawns(const TileLevel& level) {
    NavQuery query(level.NavMesh());
    const Vector3 a = level.FindSpawn(0, 0)->GetTransform().Position();
    const Vector3 b = level.FindSpawn(1, 0)->GetTransform().Position();
    return query.FindPath(a, b, 0xFFFFFFFFu);
}

TEST(TileLevel, ARampOrStairsLinkTheSpawnPointsOfBothFloors) {
    for (const char* link : {"r>", "s>"}) {
        SCOPED_TRACE(link);
        LevelFixture f;
        TileLevel& level = f.Load(TwoLevels(link));
        ASSERT_NE(level.NavMesh(), nullptr);
        // The middle of cell (5,2): 5 * 10 + 5 and 2 * 10 + 5, raised by the deck's 2 units.
        EXPECT_EQ(level.FindSpawn(1, 0)->GetTransform().Position(), Vector3(55, 2, 25));
        const NavPath path = PathBetweenSpawns(level);
        ASSERT_TRUE(path.Found()) << EnumName(path.status);
        // The path crosses the divider (x = 35) inside the link cell (z 20..30).
        int crossings = 0;
        for (size_t i = 1; i < path.corners.size(); ++i) {
            const Vector3 a = path.corners[i - 1], b = path.corners[i];
            // A positive product means both corners lie on the same side of the divider. Equal x
            // is skipped as well, since the next line divides by the difference.
            if ((a.x - 35) * (b.x - 35) > 0 || a.x == b.x) continue;
            // Interpolates z where the segment meets x = 35. From (25, 22) to (45, 28) that is 22
            // + 6 * 10 / 20 = 25, inside the link cell.
            const float z = a.z + (b.z - a.z) * (35 - a.x) / (b.x - a.x);
            EXPECT_TRUE(z > 20 && z < 30) << z;
            ++crossings;
        }
        EXPECT_EQ(crossings, 1);
        EXPECT_NEAR(path.corners.back().y, 2.0f, 0.3f);
    }
}

// Tries two maps that look joined or nearly so: a wall in the link cell, and deck there, which
// brings the upper floor right up to the ground without a slope.
TEST(TileLevel, WithoutALinkTheDeckIsUnreachable) {
    LevelFixture f;
    TileLevel& level = f.Load(TwoLevels("#"));
    EXPECT_EQ(PathBetweenSpawns(level).status, ENavPathStatus::Unreachable);
    // Nor does the ground run on to the deck: its edge is too high a step.
    LevelFixture g;
    EXPECT_EQ(PathBetweenSpawns(g.Load(TwoLevels("="))).status, ENavPathStatus::Unreachable);
}

TEST(TileLevel, CellsObjectsAndLayers) {
    LevelFixture f;
    std::vector<EGameRules> made;
    // The hook is called with the slot object made for each rules line. It notes the mode and tags
    // the object, so the checks below can prove that RulesSlot returns the very object the hook
    // was given.
    TileLevel& level = f.Load(TwoLevels("r>"), {[&](SceneObject& slot, EGameRules mode) {
                                  made.push_back(mode);
                                  slot.SetTag("rules");
                              }});
    Map& map = *level.GetMap();
    EXPECT_EQ(map.width, 7);
    EXPECT_EQ(map.height, 5);
    EXPECT_EQ(map.cellSize, 10.0f);
    // Rows are read top first: the file's first row is y = 4.
    EXPECT_EQ(map.GetCell(4, 3)->Name(), "deck");
    EXPECT_EQ(map.GetCell(3, 2)->Name(), "ramp");
    EXPECT_NEAR(map.GetCell(3, 2)->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
    // The walls shaped themselves: the outer ring's corners turn, the
    // divider's ends face the ring.
    using World::ETileState;
    auto state = [&](int x, int y) { return map.GetCell(x, y)->GetComponent<World::TileBrush>()->State; };
    // Shapes follow from the neighbouring walls. The corner (0,0) has one above and one to the
    // right. (3,1) has the ramp above it, so it joins only downwards, and (3,0) meets walls on the
    // left, the right and above, which makes a T.
    EXPECT_EQ(state(0, 0), ETileState::TURN_UP);
    EXPECT_EQ(state(6, 4), ETileState::TURN_LEFT);
    EXPECT_EQ(state(3, 1), ETileState::END_DOWN);
    EXPECT_EQ(state(3, 0), ETileState::CROSS_T_UP);
    EXPECT_EQ(f.t.log.Count(ELogType::Error), 0u);

    // Every collider stands on a level layer.
    auto& physics = f.t.ctx.Module<Oradun::Physics::PhysicsScene>();
    std::vector<int> layers;
    for (const Oradun::Physics::Collider* c : physics.Colliders()) layers.push_back(c->Object().Layer());
    for (int l : {kGroundLayer, kWallLayer})
        EXPECT_NE(std::find(layers.begin(), layers.end(), l), layers.end());
    // kLevelLayers is a bit mask: layer l belongs to the level when bit l is set.
    EXPECT_TRUE(std::all_of(layers.begin(), layers.end(), [](int l) { return (kLevelLayers >> l) & 1u; }));

    // Markers.
    ASSERT_EQ(level.SpawnPoints().size(), 3u);
    auto* sp = level.FindSpawn(1, 1)->GetComponent<MMO::Client::Vantor::World::Objects::PlayerSpawnPoint>();
    EXPECT_EQ(sp->teamId, 1);
    EXPECT_EQ(sp->pointId, 1);
    EXPECT_EQ(level.FindSpawn(2, 0), nullptr);
    ASSERT_EQ(level.Bonuses().size(), 2u);
    // Bonuses are kept as handles and have to be looked up in the scene. Index 1 is the second
    // bonus line, "5 3 2 17": cell (5,3) on the deck, type 2, fixed bonus 17.
    auto* bonus =
        f.scene.Find(level.Bonuses()[1])->GetComponent<MMO::Server::World::Objects::BonusGenerator>();
    EXPECT_EQ(bonus->bonusType, 2);
    EXPECT_EQ(bonus->fixedBonusId, 17);
    EXPECT_EQ(f.scene.Find(level.Bonuses()[1])->GetTransform().Position(), Vector3(55, 2, 35));
    // The hook ran once for each rules line, in the order of the file.
    EXPECT_EQ(made, (std::vector<EGameRules>{EGameRules::TEAM_DEATHMATCH, EGameRules::CTF}));
    ASSERT_NE(level.RulesSlot(EGameRules::CTF), nullptr);
    EXPECT_EQ(level.RulesSlot(EGameRules::CTF)->Tag(), "rules");
    EXPECT_EQ(level.RulesSlot(EGameRules::DOMINATION), nullptr);

    // The level's start keeps every cell: each has colliders.
    f.t.ctx.Loop().RunFrames(1, 0.1f);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 5; ++y) EXPECT_NE(map.GetCell(x, y), nullptr);
}

TEST(TileLevel, WallsStopRaysOnTheirLayer) {
    LevelFixture f;
    f.Load(TwoLevels("#"));
    auto& physics = f.t.ctx.Module<Oradun::Physics::PhysicsScene>();
    // Starts one unit above the ground in cell (1,2) and runs towards +x, on the wall layer alone.
    // The divider fills x 30 to 40 here; had the ray missed it, the next wall would be the outer
    // ring at x = 60, which the limit of 40 rules out.
    auto hit = physics.World().Raycast({15, 1, 25}, {1, 0, 0}, 100.0f, Oradun::Physics::LayerBit(kWallLayer));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->layer, kWallLayer);
    EXPECT_LT(hit->point.x, 40.0f);
}

// Each text must be refused with a TileLevelError that contains the reason and starts with the
// name handed to the parser. Text that parses is reported as a failure, and another kind of
// exception is not caught here, so it fails the test too.
TEST(TileLevel, BadFilesAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const std::string grid = "row . . .\nrow . # .\n";
    // The size cases are built to pass just one limit each where several exist: nine cells of 100
    // make a level 900 wide, over 800, with far fewer than 64 cells.
    const std::vector<Case> cases = {
        {"", "no rows"},
        {grid + "spawn 0 0 3 0\n", "line 3: cell (3,0) outside the 3x2 grid"},
        {grid + "spawn 0 0 -1 0\n", "line 3: cell (-1,0) outside"},
        {grid + "bonus 1 9 0\n", "line 3: cell (1,9) outside"},
        {grid + "spawn 0 0 1 0\n", "line 3: cell (1,0) has no free ground"},
        {grid + "spawn 0 0 0 0\nspawn 0 0 2 0\n", "line 4: a second spawn point"},
        {"row . .\nrow .\n", "line 2: a row of 1 cells after rows of 2"},
        {"row . x\n", "line 1: unknown cell \"x\""},
        {"row . r?\n", "unknown cell \"r?\""},
        {grid + "rules FOOTBALL\n", "unknown mode \"FOOTBALL\""},
        {grid + "rules CTF\nrules CTF\n", "line 4: a second rules line"},
        {grid + "spawn 0 0 1\n", "takes 4 values"},
        {grid + "spawn 0 0 1x 0\n", "\"1x\" is not a whole number"},
        {grid + "cell 0.5\n", "is not a number in"},
        {grid + "cell nan\n", "is not a number in"},
        {"cell 100\nrow . . . . . . . . .\n", "wider than 800"},
        {grid + "teleport 1 1\n", "unknown line \"teleport\""},
        {std::string(TileLevelDesc::kMaxBytes + 1, ' '), "more than 65536"},
        {"row " + std::string(2000, '.') + "\n", "longer than 1024"},
        {"row" +
             [] {
                 std::string s;
                 // 65 cells are one too many, but the line is only 133 characters long, so it is
                 // the cell limit that refuses it and not the line limit of 1024.
                 for (int i = 0; i < 65; ++i) s += " .";
                 return s;
             }() +
             "\n",
         "more than 64 cells"},
        {"row . " + std::string(100, 'z') + "\n", "\"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        try {
            ParseTileLevel(c.text, "lvl");
            ADD_FAILURE() << "accepted";
        } catch (const TileLevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            // rfind with position 0 can match only at the very start, so this tests for the
            // prefix.
            EXPECT_EQ(std::string(e.what()).rfind("lvl: ", 0), 0u) << e.what();
        }
    }
}

TEST(TileLevel, AParsedGrid) {
    // Also mixes line endings: the first row ends in \r\n, and the \r must not become part of its
    // last cell.
    const TileLevelDesc d = ParseTileLevel("name a\ncell 5\nrow _ s< rv\r\nrow c r^ s>\n");
    EXPECT_EQ(d.name, "a");
    EXPECT_EQ(d.cellSize, 5.0f);
    ASSERT_EQ(d.width, 3);
    ASSERT_EQ(d.height, 2);
    EXPECT_EQ(d.At(0, 0).kind, ETileKind::Cover);
    EXPECT_EQ(d.At(1, 0).kind, ETileKind::Ramp);
    // The arrow after r or s gives the rise in quarter turns: ^ is 0, > is 1, v is 2 and < is 3.
    // This agrees with the ramp "r>" above, which stands turned by 90 degrees. The first row of
    // the text is y = 1 here, so "r^" is found at (1,0).
    EXPECT_EQ(d.At(1, 0).rise, 0);
    EXPECT_EQ(d.At(2, 0).kind, ETileKind::Stairs);
    EXPECT_EQ(d.At(2, 0).rise, 1);
    EXPECT_EQ(d.At(0, 1).kind, ETileKind::Empty);
    EXPECT_EQ(d.At(1, 1).rise, 3);
    EXPECT_EQ(d.At(2, 1).rise, 2);
}

// Loads a level from the content directory and searches all four pairs of the two points on each
// side, so a spawn point that is cut off shows up by its number in the message.
TEST(TileLevel, TheContentLevelLinksEverySpawnPointOfOneTeamToEveryOneOfTheOther) {
    LevelFixture f;
    auto& store = f.t.ctx.Module<AssetStore>();
    store.SetContentRoot(RC_CONTENT_DIR);
    TileLevel& level = LoadTileLevelAsset(f.scene, store, "Levels/Split");
    EXPECT_EQ(level.Object().Name(), "Split");
    ASSERT_EQ(level.SpawnPoints().size(), 4u);
    EXPECT_NE(level.RulesSlot(EGameRules::DEATHMATCH), nullptr);
    NavQuery query(level.NavMesh());
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            const NavPath path =
                query.FindPath(level.FindSpawn(0, a)->GetTransform().Position(),
                               level.FindSpawn(1, b)->GetTransform().Position(), 0xFFFFFFFFu);
            EXPECT_TRUE(path.Found()) << a << " " << b << " " << EnumName(path.status);
        }
    EXPECT_EQ(f.t.log.Count(ELogType::Error), 0u);
}

TEST(TileLevel, BadLevelAssetsAreRefused) {
    LevelFixture f;
    auto& store = f.t.ctx.Module<AssetStore>();
    store.SetContentRoot(RC_CONTENT_DIR);
    EXPECT_THROW(LoadTileLevelAsset(f.scene, store, "Levels/None"), TileLevelError);
    // A name that leads out of the content root is refused like one that does not exist.
    EXPECT_THROW(LoadTileLevelAsset(f.scene, store, "../CMakeLists"), TileLevelError);
    // From broken to merely wrong: no JSON, no object, lines that are not an array, an entry that
    // is not a string, an entry holding a line break and so two rows in one, and an unknown cell.
    for (const char* json : {"", "[]", "{\"lines\": 3}", "{\"lines\": [1]}",
                             "{\"lines\": [\"row .\\nrow .\"]}", "{\"lines\": [\"row . x\"]}"})
        EXPECT_THROW(ParseTileLevelAsset(json, "x"), TileLevelError) << json;
    EXPECT_EQ(ParseTileLevelAsset("{\"lines\": [\"row . .\"]}", "x").width, 2);
    // A level whose navigation mesh cannot be built leaves nothing behind.
    const size_t before = f.scene.LiveObjectCount();
    // Two empty cells parse well but offer no ground to walk on, so the failure comes only while
    // the level is being built. The object count must then be back where it was.
    EXPECT_ANY_THROW(f.Load("row _ _\n"));
    EXPECT_EQ(f.scene.LiveObjectCount(), before);
}

// Builds the same map twice, each time in a new context with seed 5, and compares the chosen wall
// variants and the bytes of the mesh. Both must depend on nothing but the text and the seed.
TEST(TileLevel, OneSeedGivesOneLookAndOneNavigationMesh) {
    auto load = [](uint32_t seed, std::vector<int32_t>& variants) {
        RcTest::TestContext t(seed);
        Scene& scene = t.ctx.Module<Scene>();
        TileLevel& level = LoadTileLevel(scene, ParseTileLevel(TwoLevels("r>"), "test"));
        Map& map = *level.GetMap();
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x)
                if (auto* b = map.GetCell(x, y)->GetComponent<World::TileBrushEx>())
                    variants.push_back(b->m_iVariantId);
        const auto data = level.NavMesh()->Data();
        // A copy of the bytes, because the level and its mesh go away with the context when the
        // lambda returns.
        return std::vector<uint8_t>(data.begin(), data.end());
    };
    std::vector<int32_t> a, b;
    const auto meshA = load(5, a);
    const auto meshB = load(5, b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(meshA, meshB);
    // The ring has 2 * 7 + 2 * 3 = 20 cells; column 3 adds those at y = 1 and y = 3, its middle
    // being the ramp.
    EXPECT_EQ(a.size(), 22u);  // the ring of 20 walls and the two of the divider
}

}  // namespace

namespace {

// Every collider of the level's cells, and how many of them carry a renderer.
void CountDressed(Transform& t, int& colliders, int& dressed, int depth = 0) {
    // Ends the recursion at 16 levels; colliders deeper than that would not be counted.
    if (depth > 16) return;
    // Counts objects rather than colliders: one with several colliders adds one. It is dressed
    // only when its renderer has both a mesh and a material.
    if (t.Object().GetComponent<Oradun::Physics::Collider>()) {
        ++colliders;
        if (auto* r = t.Object().GetComponent<Render::MeshRenderer>();
            r && r->GetMesh() && r->SharedMaterial())
            ++dressed;
    }
    for (Transform* c : t.Children()) CountDressed(*c, colliders, dressed, depth + 1);
}

TEST(TileLevelLooks, InADrawingSceneEveryColliderIsDrawnAndTheLevelHasItsSun) {
    LevelFixture f;
    // Has to come before the load: asking for the render scene is what makes this a scene that
    // draws, and the level settles its looks while it is being built.
    Render::RenderScene& rs = Render::RenderScene::Of(f.t.ctx);
    rs.SetShaderDirectory(std::string(RC_CONTENT_DIR) + "/shaders");
    // Floors, walls with their brush shapes, a deck and the ramp between.
    TileLevel& level = f.Load(TwoLevels("r>"));
    int colliders = 0, dressed = 0;
    CountDressed(level.GetTransform(), colliders, dressed);
    // Makes sure the count reached into the cells, so that the equality below is not met by a
    // handful of objects or by none.
    EXPECT_GT(colliders, 30);
    EXPECT_EQ(dressed, colliders);
    SceneObject* sun = nullptr;
    for (Transform* c : level.GetTransform().Children())
        if (c->Object().Name() == "Sun") sun = &c->Object();
    ASSERT_NE(sun, nullptr);
    EXPECT_NE(sun->GetComponent<Render::Light>(), nullptr);
    auto* collector = sun->GetComponent<Oradun::Game::Shadows::ShadowCollector>();
    ASSERT_NE(collector, nullptr);
    ASSERT_EQ(collector->_lods.size(), 1u);
    EXPECT_NE(collector->_lods[0].shadowMapShader, nullptr);
    // The box round the level: 7 x 5 cells of 10, the ground's depth, the walls.
    EXPECT_FLOAT_EQ(collector->_sceneBoundsMax.x, 70.0f);
    EXPECT_FLOAT_EQ(collector->_sceneBoundsMax.z, 50.0f);
    EXPECT_LT(collector->_sceneBoundsMin.y, 0.0f);
    EXPECT_GT(collector->_sceneBoundsMax.y, TilePalette::kWallHeight);
}

// The same map without a render scene: the colliders are all that is built, with neither renderers
// nor a sun.
TEST(TileLevelLooks, ASceneThatDoesNotDrawGetsNoLooks) {
    LevelFixture f;
    TileLevel& level = f.Load(TwoLevels("r>"));
    int colliders = 0, dressed = 0;
    CountDressed(level.GetTransform(), colliders, dressed);
    // Without this an empty level would pass the next check as well.
    EXPECT_GT(colliders, 0);
    EXPECT_EQ(dressed, 0);
    for (Transform* c : level.GetTransform().Children()) EXPECT_NE(c->Object().Name(), "Sun");
}

}  // namespace
