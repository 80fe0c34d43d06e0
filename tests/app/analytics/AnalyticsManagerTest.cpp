/*
 * Checks the names, parameters and counters of the analytics events. The fixture installs a
 * recording sink in the services, so a call on the manager can be compared with the event that
 * leaves it, including the order of its keys. Battle counts, game time, gold sums and the
 * first-time counters live in the stored settings, and tests seed or read them there directly.
 * Player level comes through an account view that a test can plug in. The last test leaves the
 * recording sink out and reads the JSON lines that the default sink writes to disk.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/analytics/AccountView.h"
#include "app/analytics/AnalyticsManager.h"
#include "tests/app/RecordingAnalyticsSink.h"
#include "tests/support/services/TestClient.h"

namespace {

using Names = std::vector<std::string>;

class FakeAccount : public IAccountView {
public:
    int64_t xp = 0;
    int64_t Experience() const override { return xp; }
    // Integer division by 100 gives round levels for the tests: 250 gives 2 and 730 gives 7.
    int32_t LevelIdForExperience(int64_t v) const override { return static_cast<int32_t>(v / 100); }
    bool RemoveAds() const override { return false; }
};

class AnalyticsManagerTest : public ::testing::Test {
protected:
    Tests::TestClient client;
    std::shared_ptr<Tests::RecordingAnalyticsSink> sink =
        Tests::RecordingAnalyticsSink::Install(*client.services);
    AnalyticsManager& analytics = AnalyticsManager::Instance();
    // The default of -1 tells a key that was never written from one that holds 0, which the
    // level-up test relies on.
    int Stored(const char* key) { return client.services->Settings().GetInt(key, -1); }
};

TEST_F(AnalyticsManagerTest, EveryEventCarriesTheThreeCommonParametersLast) {
    // Seeded straight into the settings, so the 77 and 3 found in the event show that the manager
    // reads the stored values.
    client.services->Settings().SetInt("Analytics_inGameTime", 77);
    client.services->Settings().SetInt("Analytics_battleCounts", 3);
    analytics.OnLogin(false, "NotReachable", "FAULED");
    ASSERT_EQ(sink->sent.size(), 1u);
    EXPECT_EQ(sink->sent[0].name, "login");
    EXPECT_EQ(sink->sent[0].Keys(),
              (Names{"success", "internet", "err", "__ingame_time", "__battle_counts", "__level"}));
    EXPECT_EQ(sink->sent[0].Param("success"), "False");
    EXPECT_EQ(sink->sent[0].Param("__ingame_time"), "77");
    EXPECT_EQ(sink->sent[0].Param("__battle_counts"), "3");
    EXPECT_EQ(sink->sent[0].Param("__level"), "0");
}

TEST_F(AnalyticsManagerTest, ACallerTableHoldingACommonNameIsDroppedAndLogged) {
    // The clash with the common __level loses the whole event, not just the one parameter, and
    // leaves one exception entry in the log.
    analytics.CustomEvent("x", {{"__level", "7"}});
    EXPECT_TRUE(sink->sent.empty());
    EXPECT_EQ(client.log.Count(Oradun::Engine::ELogType::Exception), 1u);
    sink->fail = true;
    analytics.OnCustomEvent("y");  // a failing service: logged, nothing retried
    EXPECT_EQ(client.log.Count(Oradun::Engine::ELogType::Exception), 2u);
    sink->fail = false;
    analytics.OnCustomEvent("z");
    // Only the last event is there: neither the dropped nor the failed one is sent late.
    EXPECT_EQ(sink->Names(), (Names{"z"}));
}

TEST_F(AnalyticsManagerTest, PlayerLevelFollowsTheAccountOnceItHasExperience) {
    auto account = std::make_shared<FakeAccount>();
    client.services->Get<AccountLink>().view = account;
    EXPECT_EQ(analytics.PlayerLevel(), "0");  // experience 0: the cached level
    account->xp = 250;
    // Caches level 2 from 250 experience. With experience back at 0 the cached value answers, and
    // with 730 the account is read again and gives 7.
    analytics.SetPlayerLevel();
    account->xp = 0;
    EXPECT_EQ(analytics.PlayerLevel(), "2");
    account->xp = 730;
    EXPECT_EQ(analytics.PlayerLevel(), "7");
    analytics.Init("12345");
    EXPECT_EQ(sink->userId, "12345");
    EXPECT_TRUE(sink->sent.empty());  // Init sends nothing
}

TEST_F(AnalyticsManagerTest, FirstTimeEventsFollowTheirCounters) {
    analytics.OnSpendMoney("upgrade_Hunter", 40);
    analytics.OnSpendMoney("upgrade_Hunter", 50);
    // The first call sends the plain event and then its first_ twin, both with count 1; the second
    // sends the plain one with count 2.
    EXPECT_EQ(sink->Names(), (Names{"spend_money", "first_spend_money", "spend_money"}));
    EXPECT_EQ(sink->sent[0].Param("count"), "1");
    EXPECT_EQ(sink->sent[1].Param("count"), "1");
    EXPECT_EQ(sink->sent[2].Param("count"), "2");
    EXPECT_EQ(Stored("anl_OnSpendMoney_count"), 2);

    sink->sent.clear();
    analytics.OnStartUpgrade("weapon", "Gun", 2, 300);
    // Weapon and vehicle upgrades share the first-time event: the weapon has used it up, so the
    // vehicle upgrade sends its own event alone.
    analytics.OnStartUpgrade("vehicle", "Hunter", 3, 500);
    EXPECT_EQ(sink->Names(), (Names{"upgrade_start_weapon", "first_upgrade_start", "upgrade_start_vehicle"}));
    EXPECT_EQ(sink->sent[1].Keys(),
              (Names{"item", "level", "cost", "__ingame_time", "__battle_counts", "__level"}));

    sink->sent.clear();
    analytics.OnOpenBoxBuyHard(4, 90);
    analytics.OnBuyGoldPack(1);
    analytics.OnBuyGoldPack(1);
    EXPECT_EQ(sink->Names(), (Names{"open_box_hard", "first_open_box_hard", "buy_gold_pack",
                                    "first_gold_pack", "buy_gold_pack"}));
}

TEST_F(AnalyticsManagerTest, CountersSurviveARestart) {
    EXPECT_EQ(analytics.GetIncrimentCounter("OnBuyBox_count"), 1);
    EXPECT_EQ(analytics.GetIncrimentCounter("OnBuyBox_count"), 2);
    // The counter goes up before it is returned, so a new key starts at 1, and the second client
    // on the same folder carries on at 3.
    Tests::TestClient again(client.Root());
    EXPECT_EQ(AnalyticsManager::Instance().GetIncrimentCounter("OnBuyBox_count"), 3);
}

TEST_F(AnalyticsManagerTest, BattleEndCountsBattlesAndGameTime) {
    // Forty steps of 0.25 s make the 10 seconds that the event reports as session and game time.
    client.engine.ctx.Loop().RunFor(10.0, 0.25f);
    // The last two arguments arrive as maxping 180 and awping 90, the reverse of the order of the
    // keys in the event.
    analytics.OnBattleEnd({120, 30, 2, 1}, 180, 90);
    EXPECT_EQ(sink->Names(), (Names{"first_battle_end", "battle_end", "battle_end_lvl_0"}));
    EXPECT_EQ(sink->sent[1].Keys(), (Names{"xp", "gold", "kills", "deads", "awping", "maxping",
                                           "session_time", "__ingame_time", "__battle_counts", "__level"}));
    // The event named after the level leaves out both ping values.
    EXPECT_EQ(sink->sent[2].Keys(), (Names{"xp", "gold", "kills", "deads", "session_time", "__ingame_time",
                                           "__battle_counts", "__level"}));
    EXPECT_EQ(sink->sent[0].Param("session_time"), "10");
    EXPECT_EQ(sink->sent[0].Param("__battle_counts"), "1");  // counted before sending
    EXPECT_EQ(sink->sent[0].Param("__ingame_time"), "10");
    EXPECT_EQ(sink->sent[0].Param("awping"), "90");
    EXPECT_EQ(sink->sent[0].Param("maxping"), "180");

    sink->sent.clear();
    client.engine.ctx.Loop().RunFor(5.0, 0.25f);
    analytics.OnBattleEnd({}, 0, 0);
    EXPECT_EQ(sink->Names(), (Names{"battle_end", "battle_end_lvl_0"}));
    EXPECT_EQ(Stored("Analytics_battleCounts"), 2);
    EXPECT_EQ(Stored("Analytics_inGameTime"), 15);
    // Session time runs on across battles: 10 + 5 = 15, not 5.
    EXPECT_EQ(sink->sent[0].Param("session_time"), "15");
}

TEST_F(AnalyticsManagerTest, RewardsAndLevelUp) {
    // Both calls add gold, 100 + 100 = 200, and the one with true also counts a box. The level-up
    // event carries the sums from before the reset; afterwards the two per-level values are 0
    // while the full totals stay.
    analytics.AddRewardGold(100, false);
    analytics.AddRewardGold(100, true);
    analytics.OnPlayerLevelUp();
    ASSERT_EQ(sink->Names(), (Names{"player_level_up"}));
    EXPECT_EQ(sink->sent[0].Param("gold_lvl"), "200");
    EXPECT_EQ(sink->sent[0].Param("gold_full"), "200");
    EXPECT_EQ(sink->sent[0].Param("box_lvl"), "1");
    EXPECT_EQ(sink->sent[0].Param("box_full"), "1");
    EXPECT_EQ(sink->sent[0].Param("language"), std::string(EnumName(client.services->System().language)));
    EXPECT_EQ(Stored("Analytics_goldsPerLvl"), 0);
    EXPECT_EQ(Stored("Analytics_boxPerLvl"), 0);
    EXPECT_EQ(Stored("Analytics_goldsFull"), 200);
    EXPECT_EQ(Stored("Analytics_boxFull"), 1);
}

TEST_F(AnalyticsManagerTest, MoneyBands) {
    // Upper limits are exclusive, so 9 is still below 10 and 10 already moves on to the next band.
    // 100000 itself lands in the open last band, and a negative amount falls into the lowest.
    const std::pair<int64_t, const char*> cases[] = {
        {0, "< 10"},       {9, "< 10"},       {10, "< 50"},       {49, "< 50"},     {799, "< 800"},
        {7999, "< 8000"},  {8000, "< 10k"},   {9999, "< 10k"},    {10000, "< 50k"}, {49999, "< 50k"},
        {50000, "< 100k"}, {99999, "< 100k"}, {100000, "> 100k"}, {-5, "< 10"},
    };
    for (const auto& [amount, band] : cases)
        EXPECT_EQ(AnalyticsManager::MoneySigmentation(amount), band) << amount;
}

TEST_F(AnalyticsManagerTest, EventTableNamesAndParameters) {
    struct Case {
        std::function<void()> call;
        const char* name;
        // Holds the event's own keys; the loop appends the three common ones, which come last in
        // each event.
        Names keys;
    };
    // For hats and parachutes the first flag picks the event name, and the vip flag alone does not
    // bring up the premium one.
    const Case cases[] = {
        {[&] { analytics.OnFirstStart(); }, "first_start_1", {"language"}},
        {[&] { analytics.OnFirstConnect(); }, "first_connect", {"language"}},
        {[&] { analytics.OnFirstLogin(); }, "first_login", {"language"}},
        {[&] { analytics.OnProtocolError("Response", "R11"); }, "protocol_error", {"type", "protocol"}},
        {[&] { analytics.OnUpdateDb_Start(); }, "update_db_start", {"language"}},
        {[&] { analytics.OnUpdateDb_Error("e", "h"); },
         "update_db_error",
         {"language", "error", "host", "os"}},
        {[&] { analytics.OnUpdateDb_ErrorLoad("e"); }, "update_db_errorload", {"language", "error", "os"}},
        {[&] { analytics.OnStartBattle("m", "r"); }, "start_battle", {"map", "rules"}},
        {[&] { analytics.OnNetworkProblems("r", 3); }, "net_problem", {"rules", "lost"}},
        {[&] { analytics.OnDisconnectFromBattle("s", "n", 5); },
         "disconnect_battle",
         {"server", "network", "ping", "language"}},
        {[&] { analytics.OnLobbyRestart("n", "e"); }, "lobby_restart", {"name", "error", "language"}},
        {[&] { analytics.OnEndUpgrade("weapon", "Gun", 40, 2); },
         "upgrade_end_weapon",
         {"item", "level", "cost"}},
        {[&] { analytics.OnDailyBoxOpenFree("b", 1); }, "dailybox_open_free", {"box", "itemId", "language"}},
        {[&] { analytics.OnDailyBoxOpenPrem("b", 1); }, "dailybox_open_prem", {"box", "itemId", "language"}},
        {[&] { analytics.OnRequestShowAds("net"); }, "request_show_ads", {"count", "networkId", "language"}},
        {[&] { analytics.OnLike("fb"); }, "on_likeus", {"social"}},
        {[&] { analytics.OnTutorialStep("t", 2); }, "tutorial_step", {"tutorial", "step"}},
        {[&] { analytics.OnTutorialComplite("t"); }, "tutorial_complite", {"tutorial"}},
        {[&] { analytics.OnUiTrigger("n"); }, "ui_trigger", {"name"}},
        {[&] { analytics.TooLongLevelLoad("m"); }, "too_long_map_load", {"map_name"}},
        {[&] { analytics.OnBuyBox(3); }, "buy_box", {"box_id", "count"}},
        {[&] { analytics.OnBuyHat("h", 5, true, false); }, "buy_hat_prem", {"name", "money", "golds", "vip"}},
        {[&] { analytics.OnBuyHat("h", 5, false, true); }, "buy_hat", {"name", "money", "golds", "vip"}},
        {[&] { analytics.OnBuyParachute("p", 5, true, false); },
         "buyParachute_Prem",
         {"name", "money", "golds", "vip"}},
        {[&] { analytics.OnBuyParachute("p", 5, false, false); },
         "buyParachute",
         {"name", "money", "golds", "vip"}},
        {[&] { analytics.OnBuyConsumable("c"); }, "buy_consumable", {"name"}},
        {[&] { analytics.OnBuyWeapon("w", 1); }, "buy_weapon", {"name"}},
        {[&] { analytics.OnShowOurBanner(); }, "show_our_banner", {"language"}},
    };
    for (const auto& c : cases) {
        sink->sent.clear();
        c.call();
        ASSERT_EQ(sink->sent.size(), 1u) << c.name;
        EXPECT_EQ(sink->sent[0].name, c.name);
        Names keys = c.keys;
        keys.insert(keys.end(), {"__ingame_time", "__battle_counts", "__level"});
        EXPECT_EQ(sink->sent[0].Keys(), keys) << c.name;
    }
    sink->sent.clear();
    analytics.OnBuyHat("h", 5, false, true);
    // With the flags false and true the price of 5 appears under golds and money reads 0.
    EXPECT_EQ(sink->sent[0].Param("money"), "0");
    EXPECT_EQ(sink->sent[0].Param("golds"), "5");
    EXPECT_EQ(sink->sent[0].Param("vip"), "True");
}

TEST(JsonLinesAnalyticsSinkTest, OneWholeLinePerEventInTheStateFolder) {
    Tests::TestClient client;
    auto& analytics = AnalyticsManager::Instance();  // the desktop's own sink
    analytics.OnLogin(true, "ReachableViaLocalAreaNetwork", "Ok");
    // The byte \xff is not valid UTF-8 and cannot stand in JSON as it is; it comes back as the
    // replacement character U+FFFD. The newline has to be escaped in the file, or getline would
    // split the record and the parse would fail.
    analytics.OnCustomEvent("bad \xff text\n");
    // The client is still alive here, so the lines must be on disk without waiting for its
    // shutdown.
    std::ifstream in(client.Root() / "state" / "analytics.jsonl");
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "login");
    EXPECT_EQ(lines[0]["params"]["success"], "True");
    // Compared as a number, unlike success, which is written as text.
    EXPECT_EQ(lines[0]["params"]["__battle_counts"], 0);
    EXPECT_EQ(lines[1]["event"], "bad \xEF\xBF\xBD text\n");
    EXPECT_EQ(client.log.Count(Oradun::Engine::ELogType::Exception), 0u);
}

}  // namespace
