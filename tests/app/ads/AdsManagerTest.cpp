/*
 * Checks how the ads manager picks a network, counts missed shows, reports them and spaces out the
 * start ads. Fake networks write their calls into one shared list, so a test can compare the exact
 * order of questions and shows across networks. InitWith hands the networks over through a factory
 * and then runs Init, after which a test can clear the list to look at later calls alone.
 * Analytics events are caught by a recording sink, and time is moved by stepping the game loop.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/ads/AdsManager.h"
#include "app/analytics/AccountView.h"
#include "tests/app/RecordingAnalyticsSink.h"
#include "tests/support/services/TestClient.h"

namespace {

class FakeNetwork : public IAdNetwork {
public:
    // Keeps a reference to the caller's list, so the list must outlive the network; sharing it
    // keeps the calls of several networks in one order.
    FakeNetwork(std::string name, int priority, std::vector<std::string>& calls)
        : m_name(std::move(name)), m_priority(priority), m_calls(calls) {}
    std::string Name() const override { return m_name; }
    void Init() override {
        m_calls.push_back(m_name + ".Init");
        if (failInit) throw std::runtime_error("no consent");
    }
    bool IsEnable() const override { return true; }
    bool IsEnableRewarded() const override { return true; }
    int GetPriority() const override { return m_priority; }
    bool IsReady(EPlaceType place) override {
        m_calls.push_back(m_name + ".IsReady");
        return place == EPlaceType::VIDEO_ADS ? readyVideo : readyRewarded;
    }
    bool Show(EPlaceType place, std::function<void()> success) override {
        m_calls.push_back(m_name + ".Show" + std::string(EnumName(place)));
        // The reward callback runs before Show returns, and a refusing network never runs it.
        if (accept && success) success();
        return accept;
    }
    bool readyVideo = true;
    bool readyRewarded = true;
    bool accept = true;
    bool failInit = false;

private:
    std::string m_name;
    int m_priority;
    std::vector<std::string>& m_calls;
};

class VipAccount : public IAccountView {
public:
    int64_t Experience() const override { return 0; }
    int32_t LevelIdForExperience(int64_t) const override { return 0; }
    bool RemoveAds() const override { return true; }
};

class AdsManagerTest : public ::testing::Test {
protected:
    Tests::TestClient client;
    std::shared_ptr<Tests::RecordingAnalyticsSink> sink =
        Tests::RecordingAnalyticsSink::Install(*client.services);
    AdsManager& ads = AdsManager::Instance();
    std::vector<std::string> calls;

    std::shared_ptr<FakeNetwork> Add(std::vector<std::shared_ptr<IAdNetwork>>& list, std::string name,
                                     int priority) {
        auto n = std::make_shared<FakeNetwork>(std::move(name), priority, calls);
        list.push_back(n);
        return n;
    }
    void InitWith(std::vector<std::shared_ptr<IAdNetwork>> list) {
        // The list is captured by value, so the factory stays valid after this call returns; it
        // has to be set before Init, which asks it for the networks.
        ads.SetNetworkFactory([list] { return list; });
        ads.Init();
    }
};

TEST_F(AdsManagerTest, WithoutNetworksNothingIsReadyAndShowTakesTheFallback) {
    ads.Init();
    EXPECT_TRUE(client.log.Contains("AdsManager - init"));
    EXPECT_FALSE(ads.IsReady());
    EXPECT_FALSE(ads.IsReadyRewarded());
    bool rewarded = false;
    EXPECT_FALSE(ads.ShowRewarded([&] { rewarded = true; }));
    EXPECT_FALSE(rewarded);
    EXPECT_FALSE(ads.Show());
    EXPECT_FALSE(ads.Show());
    EXPECT_EQ(ads.NoAdsCount, 2);
    // Three show calls failed but two events were sent: the rewarded one reports nothing here.
    ASSERT_EQ(sink->sent.size(), 2u);
    EXPECT_EQ(sink->sent[0].name, "request_show_ads");
    EXPECT_EQ(sink->sent[0].Param("networkId"), "ZEM Ad Network");
    EXPECT_EQ(sink->sent[1].Param("count"), "2");
}

TEST_F(AdsManagerTest, AVipAccountAsksNoNetwork) {
    std::vector<std::shared_ptr<IAdNetwork>> list;
    Add(list, "a", 1);
    InitWith(list);
    // Drops what Init recorded, so that the list stays empty only if Show asks no network.
    calls.clear();
    client.services->Get<AccountLink>().view = std::make_shared<VipAccount>();
    EXPECT_TRUE(ads.Show());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ads.NoAdsCount, 0);
    EXPECT_TRUE(client.log.Contains("AdsManager::Show - VIP user"));
    EXPECT_TRUE(sink->sent.empty());
}

TEST_F(AdsManagerTest, TheLowestPriorityNumberWinsAndTiesKeepTheirOrder) {
    std::vector<std::shared_ptr<IAdNetwork>> list;
    auto late = Add(list, "late", 5);
    auto first = Add(list, "first", 2);
    auto second = Add(list, "second", 2);
    auto broken = Add(list, "broken", 9);
    broken->failInit = true;
    InitWith(list);
    EXPECT_TRUE(client.log.Contains("AdsManager - inited:first"));
    EXPECT_EQ(client.log.Count(Oradun::Engine::ELogType::Warning), 1u);  // the others go on
    calls.clear();
    EXPECT_TRUE(ads.Show());
    EXPECT_EQ(calls, (std::vector<std::string>{"first.IsReady", "first.ShowVIDEO_ADS"}));
    // An accepted show leaves the count at -1, while the refused show at the end of the test
    // brings it to 0.
    EXPECT_EQ(ads.NoAdsCount, -1);
    EXPECT_EQ(sink->sent.back().Param("networkId"), "first");

    // With the first no longer ready for rewarded ads, the tie at priority 2 passes to the one
    // added next.
    first->readyRewarded = false;
    calls.clear();
    int rewards = 0;
    EXPECT_TRUE(ads.ShowRewarded([&] { ++rewards; }));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"first.IsReady", "second.IsReady", "second.ShowREWARDED_ADS"}));
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(client.log.Contains("AdsManager::ShowRewarded - success"));
    EXPECT_EQ(sink->sent.back().Param("networkId"), "second");

    first->readyVideo = second->readyVideo = false;
    late->accept = false;
    broken->readyVideo = false;
    EXPECT_TRUE(ads.IsReady());  // late is ready, though it will refuse
    EXPECT_FALSE(ads.Show());
    EXPECT_EQ(ads.NoAdsCount, 0);
}

TEST_F(AdsManagerTest, ShowInStartWaitsForTheStartDelayOnTheGameClock) {
    client.services->Remote().LoadJson(R"({"ADS_StartDelay": 60})");
    std::vector<std::shared_ptr<IAdNetwork>> list;
    Add(list, "a", 1);
    InitWith(list);
    EXPECT_EQ(ads.ShowStartedAdsDelay(), 60);
    // The last show time starts at -10000: the first offer passes.
    EXPECT_TRUE(ads.ShowInStart());
    auto& loop = client.engine.ctx.Loop();
    // Steps of 0.25 s are exact in binary, so the sums hit the edge exactly: 59.5 and 60 are not
    // more than 60, 60.25 is.
    loop.RunFor(59.5, 0.25f);
    EXPECT_FALSE(ads.ShowInStart());
    loop.RunFor(0.5, 0.25f);  // exactly 60 s: not more than the delay
    EXPECT_FALSE(ads.ShowInStart());
    loop.RunFor(0.25, 0.25f);
    EXPECT_TRUE(ads.ShowInStart());
    EXPECT_FLOAT_EQ(ads.OldShowTime(), 60.25f);
}

}  // namespace
