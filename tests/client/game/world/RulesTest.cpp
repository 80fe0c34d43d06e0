// The mode rules objects: their fields, their events turned into listener
// calls, and the end-of-game rows.
#include <gtest/gtest.h>

#include "model/events/GameEnd.h"
#include "model/events/ItemEvents.h"
#include "model/events/SceneEvents.h"
#include "tests/client/game/world/WorldTestSupport.h"

using namespace RcWorldTest;
namespace Ev = MMO::Common::Events;
using MMO::Common::ItemCustomProperties;
using World::Rules::PlayerInfo;

namespace {

struct RulesFixture : LevelFixture {
    RulesFixture() : LevelFixture(EGameRules::CTF) {
        FiveModes();
        Start();
        // Drops what starting the level logged, so a test can compare the whole list with its own
        // calls.
        log.lines.clear();
    }
    void Event(int32_t id, const ItemCustomProperties& params) {
        // 101 is the id of the active rules object; the replication test addresses the same one.
        Push(Ev::SceneObjectEvent(101, id, params));
    }
    // An avatar with the given "accId" (none: -1), name and team.
    void Avatar(int32_t itemId, int32_t accId, const PropertyValue& name, int32_t team) {
        // The subscription goes first, so the property set that follows finds an item with this
        // id.
        Push(Ev::ItemSubscribed(itemId, 0, {0, 0, 0}, 0.0f, 0, itemId, std::nullopt, nullptr));
        MMO::Common::PropertyTable props;
        // With -1 the key is left out altogether; the avatar does not carry an account id of -1.
        if (accId != -1) props.Set("accId", accId);
        props.Set("name", name);
        props.Set("team", team);
        Push(Ev::ItemProperties(0, itemId, 1, ItemCustomProperties(props)));
    }
};

// Killer and target are PropertyValue rather than text so that a test can send the wrong kind. An
// empty wid leaves the key out.
ItemCustomProperties Kill(const PropertyValue& killer, const PropertyValue& target,
                          std::optional<int32_t> wid) {
    MMO::Common::PropertyTable t;
    t.Set("killer", killer);
    t.Set("target", target);
    if (wid) t.Set("wid", *wid);
    return ItemCustomProperties(t);
}

// The argument order is account, kills, deaths, golds, xp. PlayerInfo rows below have the team
// between golds and xp, so the two cannot be copied across by position.
Ev::GameEndPlayerResult Result(int32_t acc, int32_t kills, int32_t death, int32_t golds, int32_t xp) {
    Ev::GameEndPlayerResult r;
    r.m_accountId = acc;
    r.m_kills = kills;
    r.m_death = death;
    r.m_golds = golds;
    r.m_xp = xp;
    return r;
}

}  // namespace

TEST(ModeRules, ModesFieldsAndExportOrder) {
    using namespace World::Rules;
    LevelFixture f;  // not started: nothing is pruned
    f.FiveModes();
    // Both tables run parallel to f.rules: index 1 is CTF in each, which is also what makes the
    // cast to ModeRules of f.rules[1] below a check of that same object.
    const EGameRules modes[] = {EGameRules::TEAM_DEATHMATCH, EGameRules::CTF, EGameRules::DEATHMATCH,
                                EGameRules::DOMINATION, EGameRules::TEAM_BATTLE_ROYALE};
    const char* types[] = {"TeamDeathmatch", "CTF", "Deathmatch", "Domination", "TeamBattleRoyale"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.rules[i]->GameRules(), modes[i]);
        EXPECT_EQ(f.rules[i]->RulesType(), modes[i]);
        EXPECT_EQ(f.rules[i]->Type(), types[i]);
        std::vector<std::string> names;
        for (const auto& p : f.rules[i]->ToSerialize().properties) names.push_back(p.name);
        EXPECT_EQ(names, (std::vector<std::string>{"spawnDelay", "roundTime", "state"}));
    }
    auto& ctf = static_cast<ModeRules&>(*f.rules[1]);
    ctf.spawnDelay = 3.5f;
    EXPECT_EQ(ctf.GetSpawnDelay(), 3.5f);
    // A plain SceneRules has no mode of its own and falls back to a zero delay and UNDEFINED.
    auto& base = f.root->AddComponent<SceneRules>();
    EXPECT_EQ(base.GetSpawnDelay(), 0.0f);
    EXPECT_EQ(base.GameRules(), EGameRules::UNDEFINED);
    EXPECT_EQ(base.RulesType(), EGameRules::UNDEFINED);
}

TEST(ModeRules, PropertyUpdatesReachTheListenerOnce) {
    RulesFixture f;
    MMO::Common::PropertyTable t;
    t.Set("roundTime", int32_t(300));
    t.Set("score1", int32_t(2));  // not a field of the rules object
    t.Set("state", int32_t(1));
    // Three names go in and two calls come out: the unknown "score1" is skipped without stopping
    // "state" after it.
    f.Push(Ev::SceneObjectReplication(101, ItemCustomProperties(t), {}));
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"rules:roundTime", "rules:state"}));
    EXPECT_EQ(f.listener.ruleValues, (std::vector<PropertyValue>{int32_t(300), int32_t(1)}));
    EXPECT_EQ(f.registry->RulesImpl()->State(), 1);
    // Reading an unknown name gives the empty value, not the 2 that was pushed.
    EXPECT_EQ(f.registry->RulesImpl()->GetProperty("score1"), PropertyValue{});
}

TEST(ModeRules, EventsKillNoticeFirstThenTheRuleEvent) {
    RulesFixture f;
    f.Event(0, Kill(std::string("ann"), std::string("bob"), 14));
    f.Event(1, {});
    f.Event(0, Kill(int32_t(5), std::string("bob"), 3));                 // a killer that is no text
    f.Event(6, Kill(std::string("a"), std::string("b"), std::nullopt));  // no kill: no "wid" needed
    // Id 0 makes two calls, the kill notice and then the rule event; other ids make one. The last
    // number of an "event" line matches the count of parameters (3, 0, 3, 2), while that of a
    // "kill" line is the "wid", so the two 3s of the third event mean different things.
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"kill:ann:bob:14", "event:0:3", "event:1:0",
                                                     "kill:<none>:bob:3", "event:0:3", "event:6:2"}));
    // A killer of another kind is passed on as no name and is not an error, unlike a bad "wid".
    EXPECT_TRUE(f.listener.errors.empty());
    // A kill without an int "wid" is malformed: no listener call, one error.
    f.log.lines.clear();
    f.Event(0, Kill(std::string("ann"), std::string("bob"), std::nullopt));
    MMO::Common::PropertyTable floatWid;
    // 14.0f is not converted to 14; a float counts as no int at all.
    floatWid.Set("wid", 14.0f);
    f.Event(0, ItemCustomProperties(floatWid));
    // The rule event is held back too, not just the kill notice.
    EXPECT_TRUE(f.log.lines.empty());
    ASSERT_EQ(f.listener.errors.size(), 2u);
    EXPECT_EQ(f.listener.errors[0], "NET: Event SceneObjectEvent failed: kill event without an int \"wid\"");
}

TEST(ModeRules, GameEndRowsOfTheKnownAvatarsInResultOrder) {
    RulesFixture f;
    f.Avatar(5, 30, std::string("cid"), 2);
    f.Avatar(6, 10, std::string("ann"), 1);
    f.Avatar(7, -1, std::string("nobody"), 1);  // no "accId": never matches
    f.Avatar(8, 40, int32_t(9), 2);             // a name that is no text
    Ev::GameEnd end(2, 5, 7);
    // Account 10 belongs to avatar 6, 30 to avatar 5 and 40 to avatar 8, while 20 has no avatar
    // and yields no row. The rows therefore come as 6, 5, 8, in the order of the results and not
    // of the avatars' arrival.
    end.m_resultsV2 = std::vector<Ev::GameEndPlayerResult>{Result(10, 3, 1, 50, 120), Result(20, 1, 1, 5, 10),
                                                           Result(30, 0, 4, 7, 30), Result(40, 2, 2, 1, 1)};
    f.log.lines.clear();
    f.Push(end);
    EXPECT_EQ(f.log.lines, std::vector<std::string>{"end:2"});
    ASSERT_EQ(f.listener.ends.size(), 1u);
    const std::vector<PlayerInfo> expected{
        {6, "ann", 3, 1, 50, 1, 120}, {5, "cid", 0, 4, 7, 2, 30}, {8, std::nullopt, 2, 2, 1, 2, 1}};
    EXPECT_EQ(f.listener.ends[0], expected);
    EXPECT_EQ(f.game->TryGetItemByAccId(30)->Id(), 5);
    EXPECT_EQ(f.game->TryGetItemByAccId(20), nullptr);
}

TEST(ModeRules, GameEndBeforeAnyAvatarStillReachesTheRules) {
    RulesFixture f;
    Ev::GameEnd end(1, 0, 0);
    end.m_resultsV2 = std::vector<Ev::GameEndPlayerResult>{Result(10, 1, 1, 1, 1)};
    f.Push(end);
    f.Push(Ev::GameEnd(2, 0, 0));  // no results at all
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"end:1", "end:2"}));
    // The result for account 10 finds no avatar, so the listener gets an empty row list but still
    // gets the call.
    EXPECT_TRUE(f.listener.ends[0].empty());
    EXPECT_EQ(f.game->TryGetItemByAccId(10), nullptr);
    // Without an active scene the game end reaches no rules and logs nothing.
    LevelFixture bare;
    bare.Push(Ev::GameEnd(1, 0, 0));
    EXPECT_TRUE(bare.log.lines.empty());
    EXPECT_TRUE(bare.listener.errors.empty());
}
