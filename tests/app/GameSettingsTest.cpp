/*
 * Checks how GameSettings turns stored preferences, remote defaults and the screen width into the
 * values the game uses, and how its Apply methods pass them to the quality and audio services.
 * GameSettings is reached through static calls that act on the current client, so the tests need a
 * live TestClient and read the effects back from its recording services. Change events are counted
 * by listeners whose subscriptions are held in local variables.
 */
#include <gtest/gtest.h>

#include "app/settings/GameSettings.h"
#include "tests/support/services/TestClient.h"

namespace {

using Oradun::Engine::Services::RecordingAudioListener;
using Oradun::Engine::Services::RecordingQualitySettings;

class GameSettingsTest : public ::testing::Test {
protected:
    Tests::TestClient client;
    Oradun::Engine::Services::SettingsStore& Prefs() { return client.services->Settings(); }
    // The cast is unchecked: it holds only while TestClient installs the recording services, and
    // the same goes for Audio below.
    RecordingQualitySettings& Quality() {
        return static_cast<RecordingQualitySettings&>(client.services->Quality());
    }
    RecordingAudioListener& Audio() { return static_cast<RecordingAudioListener&>(client.services->Audio()); }
};

TEST_F(GameSettingsTest, AFreshInstallReadsTheDefaults) {
    struct Case {
        int width;
        const char* remote;
        float sens;
        int quality;
    };
    // With LowDevices_Width 2000, a width of 1920 counts as low and takes
    // DefaultQuality_LowDevices, 1, while 2001 does not and takes DefaultQuality, 0. A fractional
    // sensitivity is cut towards zero: 62.9 gives 62, and -3.5 gives -3, not -4.
    const Case cases[] = {
        {1280, "{}", 50.0f, 2},  // exactly the low-device width counts as low
        {1281, "{}", 50.0f, 1},
        {0, "{}", 50.0f, 2},  // headless
        {1920, R"({"DefaultCameraSens": 62.9, "DefaultQuality": 0, "LowDevices_Width": 2000,
                   "DefaultQuality_LowDevices": 1})",
         62.0f, 1},
        {2001, R"({"DefaultCameraSens": -3.5, "DefaultQuality": 0, "LowDevices_Width": 2000})", -3.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        client.services->System().screenWidth = c.width;
        ASSERT_TRUE(client.services->Remote().LoadJson(c.remote));
        EXPECT_FALSE(GameSettings::AutoAttackEnable());
        EXPECT_EQ(GameSettings::GetMaxFar(), 1500.0f);
        EXPECT_EQ(GameSettings::GetCameraSens(), c.sens);
        EXPECT_EQ(GameSettings::GetDefaultRenderQuality(), c.quality);
        // With no sound key stored the result must equal that of a stored 0: full volume and no
        // pause.
        GameSettings::ApplySound();
        EXPECT_EQ(Audio().Volume(), 1.0f);
        EXPECT_FALSE(Audio().Paused());
        GameSettings::ApplyRenderQuality();
        EXPECT_EQ(Quality().Level(), c.quality);
    }
    EXPECT_FALSE(Prefs().HasKey(GameSettings::SensKey));  // reading stores nothing
}

TEST_F(GameSettingsTest, StoredChoicesWin) {
    // Stored 0, 1 and 2 select 1500, 1300 and 1000. A number outside that range, here 3 or -1,
    // gives the same 1500 as a missing key.
    const std::pair<int, float> maxDist[] = {
        {0, 1500.0f}, {1, 1300.0f}, {2, 1000.0f}, {3, 1500.0f}, {-1, 1500.0f}};
    for (auto [stored, far] : maxDist) {
        Prefs().SetInt(GameSettings::MaxDistKey, stored);
        EXPECT_EQ(GameSettings::GetMaxFar(), far) << stored;
    }
    // The stored number is inverted: 0 means on and 1 means off, while a missing key also means
    // off. Reading the number as a plain truth value would swap the choice.
    Prefs().SetInt(GameSettings::AutoAttackKey, 0);
    EXPECT_TRUE(GameSettings::AutoAttackEnable());
    Prefs().SetInt(GameSettings::AutoAttackKey, 1);
    EXPECT_FALSE(GameSettings::AutoAttackEnable());
    Prefs().SetInt(GameSettings::SensKey, 73);
    EXPECT_EQ(GameSettings::GetCameraSens(), 73.0f);
    // The key acts as a mute flag: 1 sets the volume to 0 and pauses the listener, and 0 must undo
    // both.
    Prefs().SetInt(GameSettings::SoundKey, 1);
    GameSettings::ApplySound();
    EXPECT_EQ(Audio().Volume(), 0.0f);
    EXPECT_TRUE(Audio().Paused());
    Prefs().SetInt(GameSettings::SoundKey, 0);
    GameSettings::ApplySound();
    EXPECT_EQ(Audio().Volume(), 1.0f);
    EXPECT_FALSE(Audio().Paused());
}

TEST_F(GameSettingsTest, RenderQualityTwoSwitchesToTheLowShaderPair) {
    struct Case {
        int stored;
        int level;
        bool low;
        const char* line;
    };
    // A stored 7 ends at level 2 and must bring the low shader pair with it, so comparing the raw
    // number with exactly 2 would not be enough.
    const Case cases[] = {
        {2, 2, true, "Change shaders to low"},    {0, 0, false, "Change shaders to hight"},
        {1, 1, false, "Change shaders to hight"}, {2, 2, true, "Change shaders to low"},  // and back again
        {7, 2, true, "Change shaders to low"},  // held to the engine's levels
    };
    int raised = 0;
    auto sub = GameSettings::onChangeQuality().AddListener([&] { ++raised; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Prefs().SetInt(GameSettings::RenderQualityKey, c.stored);
        // Cleared for each row because the lines are checked by index: first the level applied,
        // then the shader pair chosen.
        client.log.Clear();
        GameSettings::ApplyRenderQuality();
        EXPECT_EQ(Quality().Level(), c.level);
        // The two keywords exclude each other, so each apply has to switch one on and the other
        // off; setting only one would leave both on after a change of quality.
        EXPECT_EQ(Quality().IsKeywordEnabled("ZEM_LOW_SHADER"), c.low);
        EXPECT_EQ(Quality().IsKeywordEnabled("_NORMALMAP"), !c.low);
        ASSERT_EQ(client.log.Lines().size(), 2u);
        EXPECT_EQ(client.log.Lines()[0].message, "ApplyRenderQuality:" + std::to_string(c.level));
        EXPECT_EQ(client.log.Lines()[1].message, c.line);
    }
    // Five applies raise five events. The last one counts too, although the level was already 2:
    // the event marks an apply, not a changed value.
    EXPECT_EQ(raised, 5);
}

TEST_F(GameSettingsTest, EachApplyRaisesItsOwnEvent) {
    int dist = 0, attack = 0, sens = 0;
    auto a = GameSettings::onChangeMaxDist().AddListener([&] { ++dist; });
    auto b = GameSettings::onChangeAutoAttack().AddListener([&] { ++attack; });
    auto c = GameSettings::onChangeCameraSens().AddListener([&] { ++sens; });
    GameSettings::ApplyMaxDist();
    GameSettings::ApplyAutoAttack();
    GameSettings::ApplyAutoAttack();
    GameSettings::ApplyCameraSens();
    // Compared together so that an apply raising another setting's event shows up as a wrong
    // count: auto attack was applied twice, the others once.
    EXPECT_EQ(std::tie(dist, attack, sens), std::make_tuple(1, 2, 1));
    // Reset ends this subscription, so the third apply no longer reaches the listener and the
    // count stays at 2.
    b.Reset();
    GameSettings::ApplyAutoAttack();
    EXPECT_EQ(attack, 2);
}

TEST(GameSettingsClientsTest, TwoClientsShareNothing) {
    Tests::TestClient first;
    first.services->Settings().SetInt(GameSettings::MaxDistKey, 2);
    int firstRaised = 0;
    auto sub = GameSettings::onChangeMaxDist().AddListener([&] { ++firstRaised; });
    {
        // While this client lives, the static calls act on it: its empty settings give 1500
        // although the first client stored 2. When the block ends the first client is current
        // again and its 2 gives 1000. The events belong to a client as well, so the apply made
        // here must not reach the first client's listener.
        Tests::TestClient second;
        EXPECT_EQ(GameSettings::GetMaxFar(), 1500.0f);
        GameSettings::ApplyMaxDist();
    }
    EXPECT_EQ(GameSettings::GetMaxFar(), 1000.0f);
    EXPECT_EQ(firstRaised, 0);
}

}  // namespace
