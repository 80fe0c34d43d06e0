/*
 * Checks the podium that receives the robots at the end of a battle and the grid that switches
 * props on near the player and off far away. The podium is first filled by hand with recording
 * views, then by a simulated game with an avatar in each of two teams. Its pivots have to exist
 * before the FinalPos component is added, since it collects them on waking. The grid files props
 * by position with Add, and UpdateCells switches them for a given player position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "battle/scenery/DestructibleEnvPoolObj.h"
#include "battle/scenery/FinalPos.h"
#include "battle/scenery/SceneryComponents.h"
#include "client/game/ItemView.h"
#include "engine/scene/ObjectTemplate.h"
#include "tests/support/engine/TestContext.h"
#include "tests/support/game/GameFixture.h"

using Battle::Scenery::DestructibleEnvPoolObj;
using Battle::Scenery::FinalPos;
using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;
using Oradun::Engine::Vector3;

namespace {

// A view that records what the podium asks of it.
class PodiumView : public MMO::Client::Vantor::Items::ItemView, public Battle::Scenery::IFinalPosView {
public:
    PodiumView() : ItemView(0, Oradun::Engine::kPassNone) {}
    void OnEndGame() override { ++ends; }
    void SetFinalAnimation(bool d) override { dead = d; }
    void StopWeapons() override { ++weaponsStopped; }
    int ends = 0;
    // Optional, so that a view that was never asked can be told from one that was told false.
    std::optional<bool> dead;
    int weaponsStopped = 0;
};

// A podium with that many pivots "Pivot0".. under it.
FinalPos& Podium(Oradun::Engine::Scene& scene, int pivots) {
    // The component is added last because the podium looks for its pivots by name when it wakes;
    // children made later would not be in m_positions.
    SceneObject& o = scene.CreateObject("Podium");
    o.GetTransform().SetLocalPosition(Vector3(100, 0, 0));
    for (int i = 0; i < pivots; ++i)
        scene.CreateObject("Pivot" + std::to_string(i), &o.GetTransform())
            .GetTransform()
            .SetLocalPosition(Vector3(float(i), 0, 0));
    return o.AddComponent<FinalPos>();
}

TEST(FinalPos, WinnersAndLosersTakeTheirPivotsAndExtraOnesThePodiumItself) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    FinalPos& podium = Podium(scene, 4);
    ASSERT_EQ(podium.m_positions.size(), 4u) << "pivots found by name when the podium wakes";
    podium.SetTeamMove(true);
    EXPECT_EQ(podium.m_startTeamLoosersIndex, 2);
    struct Case {
        bool winner;
        const char* parent;  // the pivot it stands on
        bool dead;
    };
    // Winners count up from 0 and losers from 2, each on their own. So the third winner shares
    // Pivot2 with the first loser, and the third loser, at index 4 of four pivots, ends up on the
    // podium itself.
    const Case cases[] = {{true, "Pivot0", false}, {false, "Pivot2", true}, {true, "Pivot1", false},
                          {false, "Pivot3", true}, {true, "Pivot2", false}, {false, "Podium", true}};
    for (const auto& c : cases) {
        SceneObject& o = scene.CreateObject("robot");
        // Starts away from zero so that the check below proves the podium resets the local
        // position and the robot stands exactly on its pivot.
        o.GetTransform().SetLocalPosition(Vector3(5, 5, 5));
        auto& view = o.AddComponent<PodiumView>();
        podium.Add(view, c.winner);
        ASSERT_NE(o.GetTransform().Parent(), nullptr);
        EXPECT_EQ(o.GetTransform().Parent()->Object().Name(), c.parent);
        EXPECT_EQ(o.GetTransform().LocalPosition(), Vector3());
        EXPECT_EQ(view.ends, 1);
        EXPECT_EQ(view.dead, c.dead);
        EXPECT_EQ(view.weaponsStopped, 1);
    }
    // One below the first and one past the last index: both fall back to the podium's own
    // transform.
    EXPECT_EQ(&podium.GetPivot(-1), &podium.Object().GetTransform());
    EXPECT_EQ(&podium.GetPivot(4), &podium.Object().GetTransform());
}

TEST(FinalPos, ALevelTemplateCarriesThePodiumAndItsPivots) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    // Has to come before Parse, which resolves the type name "FinalPos" in the scene's type table.
    Battle::Scenery::RegisterSceneryComponents(scene.Types());
    const auto tmpl = Oradun::Engine::ObjectTemplate::Parse(
        R"({"name": "Podium", "components": [{"type": "FinalPos", "fields": {"m_useTeams": false,
            "m_startTeamLoosersIndex": 1}}], "children": [{"name": "Pivot0"}, {"name": "Pivot1"}, {"name": "Other"}]})",
        scene.Types());
    SceneObject* o = Oradun::Engine::Instantiate(scene, tmpl);
    ASSERT_NE(o, nullptr);
    auto* podium = o->GetComponent<FinalPos>();
    ASSERT_NE(podium, nullptr);
    EXPECT_FALSE(podium->m_useTeams);
    EXPECT_EQ(podium->m_startTeamLoosersIndex, 1);
    // Two of the three children: "Other" does not bear a pivot's name and is left out.
    ASSERT_EQ(podium->m_positions.size(), 2u);
    EXPECT_EQ(podium->m_positions[1]->Object().Name(), "Pivot1");
}

// All six are added as winners, yet the place decides: 1 to 4 stand, 5 and 6 are shown dead. Ten
// pivots are more than enough, so running out of them plays no part.
TEST(FinalPos, WithoutTeamsTheFirstFourWinnersStand) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    FinalPos& podium = Podium(scene, 10);
    podium.SetTeamMove(false);
    for (int i = 1; i <= 6; ++i) {
        auto& view = scene.CreateObject("robot").AddComponent<PodiumView>();
        podium.Add(view, true);
        EXPECT_EQ(view.dead, i > 4) << i;
    }
}

// A connected game with avatar 11 in team 1 and avatar 12 in team 2. The second gets its team
// through pushed item properties, and the short run lets the game take them in before a test
// starts.
struct BattleEnd : ::testing::Test {
    BattleEnd() {
        w.Connect();
        w.Avatar(11);
        w.FullSet(11);  // team 1
        w.Avatar(12);
        MMO::Common::ItemCustomProperties props;
        props.SetInt("team", 2);
        w.Push(RcGameAppTest::Ev::ItemProperties(0, 12, 1, props));
        w.RunFor(0.25);
    }
    std::shared_ptr<MMO::Client::Vantor::Item> Avatar(int32_t id) {
        return w.Find(RcGameAppTest::EItemType::Avatar, id);
    }
    RcGameAppTest::GameWorld w;
};

TEST_F(BattleEnd, TheGameEndPutsEveryAvatarOnThePodiumAndEndsEveryView) {
    FinalPos& podium = Podium(w.scene, 6);
    auto& other = w.scene.CreateObject("projectile").AddComponent<PodiumView>();
    w.RunFor(0.25);
    // Shared pointers keep both items alive after the end has removed them from the game, so
    // UserDataOf can still be asked about them below.
    auto a = Avatar(11), b = Avatar(12);
    ASSERT_TRUE(a && b);
    // Looked up before the end, while the items are still tied to their objects.
    SceneObject* winner = w.ObjectOf(*a);
    SceneObject* loser = w.ObjectOf(*b);
    ASSERT_TRUE(winner && loser);
    EXPECT_FALSE(podium.Ended());

    // Team 1 wins, so avatar 11 goes to the first pivot and avatar 12 to the losers' side.
    w.game.OnGameEnd(1, {});
    EXPECT_TRUE(podium.Ended());
    EXPECT_EQ(winner->GetTransform().Parent()->Object().Name(), "Pivot0");
    EXPECT_EQ(loser->GetTransform().Parent()->Object().Name(), "Pivot5");
    EXPECT_EQ(w.game.UserDataOf(*a), nullptr) << "the item's removal leaves the podium's robots";
    EXPECT_EQ(w.game.UserDataOf(*b), nullptr);
    EXPECT_EQ(other.ends, 1) << "a view without an avatar only hears the end";
    EXPECT_FALSE(other.dead.has_value());
    // A second end must change nothing: the views were told once and are not told again.
    w.game.OnGameEnd(1, {});
    w.RunFor(0.25);
    EXPECT_EQ(other.ends, 1) << "once";
}

// Here the game is over before the podium exists, so no event can reach it. It has to see IsEnd
// for itself when it starts, which is why the world runs once before the checks.
TEST_F(BattleEnd, APodiumMadeAfterTheEndEndsAtItsStart) {
    w.game.OnGameEnd(2, {});
    ASSERT_TRUE(w.game.IsEnd);
    FinalPos& podium = Podium(w.scene, 6);
    auto& other = w.scene.CreateObject("projectile").AddComponent<PodiumView>();
    w.RunFor(0.25);
    EXPECT_TRUE(podium.Ended());
    EXPECT_EQ(other.ends, 1);
    // No report was heard: nobody is the winner.
    SceneObject* first = nullptr;
    // Takes the first occupied pivot in order. Finding it at Pivot5 also proves that Pivot0 to
    // Pivot4 are empty, so no avatar was placed as a winner.
    for (Transform* p : podium.m_positions)
        if (!p->Children().empty() && !first) first = &p->Children().front()->Object();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransform().Parent()->Object().Name(), "Pivot5");
}

TEST(DestructibleGrid, CellsOfPointsAreBoundChecked) {
    struct Case {
        Vector3 p;
        std::optional<DestructibleEnvPoolObj::CellPos> cell;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Cells are 10 units wide, 100 to a side, and height is ignored: x 999.9 gives cell 99, x 10
    // belongs to cell 1 and not 0, and 1000 is outside. -0.5 must not be cut to cell 0. Huge,
    // infinite and NaN values have to be refused before the conversion, because casting them to an
    // integer is undefined in C++.
    const Case cases[] = {
        {{5, 0, 5}, DestructibleEnvPoolObj::CellPos{0, 0}},
        {{999.9f, 7, 15}, DestructibleEnvPoolObj::CellPos{99, 1}},
        {{10, 0, 0}, DestructibleEnvPoolObj::CellPos{1, 0}},
        {{-0.5f, 0, 5}, std::nullopt},
        {{5, 0, 1000}, std::nullopt},
        {{1e30f, 0, 5}, std::nullopt},
        {{nan, 0, 5}, std::nullopt},
        {{5, 0, -std::numeric_limits<float>::infinity()}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DestructibleEnvPoolObj::CellOf(c.p), c.cell) << c.p.x << "," << c.p.z;

    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    DestructibleEnvPoolObj grid(scene);
    SceneObject& outside = scene.CreateObject("outside");
    outside.GetTransform().SetLocalPosition(Vector3(-20, 0, 3000));
    EXPECT_FALSE(grid.Add(outside));
    EXPECT_TRUE(grid.ActiveCells().empty());
    grid.Remove(outside);  // not filed: ignored
}

// Near means at most 7 cells away on x and also on z, a square round the player's cell. The props
// are followed through several player positions, and the state left by one step is the start of
// the next.
TEST(DestructibleGrid, PropsNearThePlayerAreOnAndFarOnesOff) {
    RcTest::TestContext t;
    auto& scene = t.ctx.Module<Oradun::Engine::Scene>();
    DestructibleEnvPoolObj grid(scene);
    auto prop = [&](float x, float z) -> SceneObject& {
        SceneObject& o = scene.CreateObject("prop");
        o.GetTransform().SetLocalPosition(Vector3(x, 0, z));
        EXPECT_TRUE(grid.Add(o));
        // Switched off by hand after filing, so a prop found active later was switched on by
        // UpdateCells.
        o.SetActive(false);
        return o;
    };
    SceneObject& a = prop(5, 5);    // cell (0, 0)
    SceneObject& b = prop(205, 5);  // cell (20, 0)
    SceneObject& c = prop(75, 75);  // cell (7, 7): the edge of the near square
    EXPECT_EQ(grid.ActiveCells().size(), 3u);

    grid.UpdateCells(Vector3(1, 0, 1));
    EXPECT_TRUE(a.ActiveSelf());
    EXPECT_FALSE(b.ActiveSelf());
    EXPECT_TRUE(c.ActiveSelf()) << "7 cells away is near";

    // b is 20 - 15 = 5 cells away and comes on. c is 7 away on z but 15 - 7 = 8 on x, and one axis
    // too far is enough to switch it off.
    grid.UpdateCells(Vector3(155, 0, 5));  // cell (15, 0)
    EXPECT_FALSE(a.ActiveSelf()) << "15 cells away";
    EXPECT_TRUE(b.ActiveSelf());
    EXPECT_FALSE(c.ActiveSelf()) << "8 cells away on x";

    grid.UpdateCells(Vector3(-5, 0, 5));  // outside the grid: every cell is far
    EXPECT_FALSE(b.ActiveSelf());
    EXPECT_TRUE(grid.CurrFrameActiveCells().empty());

    // b is off at this point and now unknown to the grid, so even a player standing in its cell
    // does not bring it back.
    grid.Remove(b);
    grid.UpdateCells(Vector3(205, 0, 5));
    EXPECT_FALSE(b.ActiveSelf()) << "removed from the grid";
    // Destroyed without being removed from the grid first, so its entry is still filed in the cell
    // the player now enters. That c comes on shows the update got past it.
    scene.Destroy(a.Handle(), 0);
    grid.UpdateCells(Vector3(5, 0, 5));  // a destroyed prop is skipped
    EXPECT_TRUE(c.ActiveSelf());
}

}  // namespace
