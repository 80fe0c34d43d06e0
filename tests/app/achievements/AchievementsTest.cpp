/*
 * Drives the achievements manager with game signals and checks which calls reach the games service
 * and which flags land in the stored settings. The fixture puts a recording fake behind the shared
 * manager and then calls Init; an unlock stays pending until the test answers it, so success and
 * failure are chosen by hand. A restart is played by a second TestClient on the first one's root
 * folder. The later tests swap in the local backend and check the local id counter.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/achievements/Local.h"
#include "app/achievements/Manager.h"
#include "app/achievements/Tasks.h"
#include "tests/support/services/TestClient.h"

namespace {

class FakeGamesService : public IGamesService {
public:
    void Unlock(const std::string& id, Done done) override {
        calls.push_back("unlock " + id);
        pending.push_back(std::move(done));
    }
    void Increment(const std::string& id, int steps, Done done) override {
        calls.push_back("increment " + id + " " + std::to_string(steps));
        // Answered at once, so an increment never enters pending and Complete deals with unlocks
        // alone.
        if (done) done(true);
    }
    // Completes the oldest pending unlock.
    void Complete(bool success) {
        // Needs a pending unlock, since front() on an empty vector is undefined. The callback
        // leaves the list before it runs, so it may ask for another unlock without disturbing the
        // entry in use.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(success);
    }
    std::vector<std::string> calls;
    std::vector<Done> pending;
};

class AchievementsTest : public ::testing::Test {
protected:
    Tests::TestClient client;
    std::shared_ptr<FakeGamesService> service = std::make_shared<FakeGamesService>();
    Manager& manager = Manager::Instance();
    void SetUp() override {
        manager.SetGamesService(service);
        manager.Init();
    }
};

TEST_F(AchievementsTest, TwoKillsUnlockTheFirstKillOnce) {
    manager.OnSignal(ESignal::KILL);
    service->Complete(true);
    // The success above has stored the flag, so this second kill adds no call.
    manager.OnSignal(ESignal::KILL);
    EXPECT_EQ(service->calls, (std::vector<std::string>{"unlock achievement_first_blood"}));
    EXPECT_EQ(client.services->Settings().GetInt("Achievements_FirstBlood", 0), 1);
    EXPECT_EQ(client.services->Settings().GetInt("Achievements_Survivor", 0), 0);
}

TEST_F(AchievementsTest, AFailedUnlockIsTriedAgainByTheNextSignal) {
    manager.OnSignal(ESignal::WIN);
    service->Complete(false);
    // A failure writes no flag at all, which is why the next WIN asks again; the third WIN, after
    // a success, stays silent.
    EXPECT_FALSE(client.services->Settings().HasKey("Achievements_Survivor"));
    manager.OnSignal(ESignal::WIN);
    service->Complete(true);
    manager.OnSignal(ESignal::WIN);
    EXPECT_EQ(service->calls,
              (std::vector<std::string>{"unlock achievement_survivor", "unlock achievement_survivor"}));
    EXPECT_EQ(client.services->Settings().GetInt("Achievements_Survivor", 0), 1);
}

TEST_F(AchievementsTest, TheStoredFlagHoldsAfterARestart) {
    manager.OnSignal(ESignal::KILL);
    service->Complete(true);
    Tests::TestClient again(client.Root());
    auto fresh = std::make_shared<FakeGamesService>();
    // The instance is asked for anew because the fixture's reference was taken under the first
    // client. KILL is silent thanks to the stored flag, and WIN shows that the new service is
    // really connected.
    Manager::Instance().SetGamesService(fresh);
    Manager::Instance().Init();
    Manager::Instance().OnSignal(ESignal::KILL);
    Manager::Instance().OnSignal(ESignal::WIN);
    EXPECT_EQ(fresh->calls, (std::vector<std::string>{"unlock achievement_survivor"}));
}

TEST_F(AchievementsTest, EveryChestSendsTwoIncrementsAndOtherSignalsNothing) {
    for (ESignal s : {ESignal::START_BATTLE, ESignal::END_BATTLE, ESignal::PICK_UP}) manager.OnSignal(s);
    EXPECT_TRUE(service->calls.empty());
    manager.OnSignal(ESignal::OPEN_CHEST);
    manager.OnSignal(ESignal::OPEN_CHEST);
    // Two chests times two achievements give four calls of one step each.
    EXPECT_EQ(service->calls,
              (std::vector<std::string>{
                  "increment achievement_open_chests_10 1", "increment achievement_open_chests_100 1",
                  "increment achievement_open_chests_10 1", "increment achievement_open_chests_100 1"}));
}

TEST_F(AchievementsTest, TheLocalBackendKeepsUnlocksAndStepsInTheStoredSettings) {
    manager.SetGamesService(std::make_shared<LocalGamesService>(client.services->Settings()));
    manager.OnSignal(ESignal::OPEN_CHEST);
    manager.OnSignal(ESignal::OPEN_CHEST);
    manager.OnSignal(ESignal::KILL);
    Tests::TestClient again(client.Root());
    auto& settings = again.services->Settings();
    EXPECT_EQ(settings.GetInt("GamesService.achievement_open_chests_10", 0), 2);
    EXPECT_EQ(settings.GetInt("GamesService.achievement_first_blood", 0), 1);
    EXPECT_EQ(settings.GetInt("Achievements_FirstBlood", 0), 1);
}

TEST(LocalTest, GenUnicIdCountsFromTwoAcrossRestarts) {
    Tests::TestClient client;
    EXPECT_EQ(Local::GenUnicId(), 2);
    EXPECT_EQ(Local::GenUnicId(), 3);
    Tests::TestClient again(client.Root());
    EXPECT_EQ(Local::GenUnicId(), 4);
    EXPECT_EQ(Local::Send(60, "t", "m", 0), 0);
}

}  // namespace
