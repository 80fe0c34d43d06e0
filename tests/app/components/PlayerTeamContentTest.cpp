// The team content follows the local player's team: nothing before the
// player connects, the team's event once it has, and again on each change.
#include <gtest/gtest.h>

#include "app/components/SmallComponents.h"
#include "tests/support/game/GameFixture.h"

namespace RcGameAppTest {
namespace {

TEST(PlayerTeamContent, RaisesTheLocalTeamsEventOnConnectAndOnEachChange) {
    GameWorld w;
    w.Connect();
    auto& rules = w.scene.CreateObject("Rules").AddComponent<RcTest::StandInRules>();
    auto& content = w.scene.CreateObject("TeamBanner").AddComponent<PlayerTeamContent>();
    int team1 = 0, team2 = 0;
    auto a = content.m_onPlayerTeam1.AddListener([&] { ++team1; });
    auto b = content.m_onPlayerTeam2.AddListener([&] { ++team2; });
    w.RunFor(0.125);
    ASSERT_EQ(w.game.Rules, &rules);
    EXPECT_EQ(team1 + team2, 0);  // no player yet: waiting

    w.OwnAvatar();
    auto own = w.Find(EItemType::Avatar, 10);
    ASSERT_NE(own, nullptr);
    rules.OnCreatePlayer(*w.ViewOf(*own));
    w.FullSet(10);  // team 1
    EXPECT_EQ(team1, 1);
    EXPECT_EQ(team2, 0);

    MMO::Common::ItemCustomProperties props;
    props.SetInt("team", 2);
    w.Push(Ev::ItemProperties(0, 10, 2, props));
    rules.OnCangePlayerTeam(*w.ViewOf(*own), 2);
    EXPECT_EQ(team1, 1);
    EXPECT_EQ(team2, 1);
}

}  // namespace
}  // namespace RcGameAppTest
