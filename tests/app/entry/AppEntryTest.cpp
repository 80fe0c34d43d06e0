#include <gtest/gtest.h>

#include <stdexcept>

#include "model/net/NetCore.h"
#include "tests/app/entry/EntryFixture.h"

namespace {

using Names = std::vector<std::string>;

// Holds one fixture that is not booted yet, so a test can change settings or connections before
// the start-up sees them.
class AppEntryTest : public ::testing::Test {
protected:
    Tests::EntryFixture f;
    int Count(const std::string& event) const {
        int n = 0;
        for (const auto& s : f.sink->sent) n += s.name == event ? 1 : 0;
        return n;
    }
};

// The event list is compared whole, so an extra, missing or reordered event fails.
TEST_F(AppEntryTest, StartUpRunsInOrderAndGoesOnToTheStartScreen) {
    f.Boot();
    ASSERT_EQ(f.Entries().size(), 1u);
    AppEntry* entry = f.Entries()[0];
    EXPECT_EQ(AppEntry::Instance(), entry);
    EXPECT_EQ(AppEntry::Version(), "1.0.0");
    EXPECT_TRUE(entry->LogHooked());
    EXPECT_EQ(f.sink->Names(),
              (Names{"app_entry_begin", "first_start_1", "app_entry_success", "load_scene_connect"}));
    EXPECT_EQ(f.client.services->Settings().GetInt("first_start", 0), 1);
    EXPECT_TRUE(f.client.log.Contains("roboclient V:test"));
    EXPECT_TRUE(f.client.log.Contains("AdsManager - init"));
    EXPECT_TRUE(f.client.log.Contains("AppEntry init success..."));
    EXPECT_EQ(f.scene.ActiveSceneName(), "ConnectToServer");  // the check loaded it in the first frame
    EXPECT_EQ(f.Entries(), (std::vector<AppEntry*>{entry}));  // kept across the load
    // Five seconds in frames of 0.05 s make exactly 100 frames.
    EXPECT_EQ(f.Loop().RunFor(5.0, 0.05f), 100);
    EXPECT_TRUE(f.client.log.Contains("Location: unknown"));
    EXPECT_NE(AppEntry::Log().find("AppEntry init success..."), std::string::npos);
}

// The flag is saved before the boot and the file's write time noted after it, so an unchanged time
// means that the start-up did not write the settings again.
TEST_F(AppEntryTest, FirstStartAlreadyStoredSendsNoFirstStartAndSavesNothing) {
    f.client.services->Settings().SetInt("first_start", 1);
    f.client.services->Settings().Save();
    const auto before = std::filesystem::last_write_time(f.client.services->Settings().FilePath());
    f.Boot();
    EXPECT_EQ(Count("first_start_1"), 0);
    EXPECT_EQ(std::filesystem::last_write_time(f.client.services->Settings().FilePath()), before);
}

// The steps lie on different sides of what start-up sets up: 2 comes before the log hook, 8 after
// the hook but before the pumps of step 9, and 12 after both.
TEST_F(AppEntryTest, AFaultAtAnyStepTakesTheFailurePathAndRestartsAfterThreeSeconds) {
    for (int faultStep : {2, 8, 12}) {
        SCOPED_TRACE(faultStep);
        Tests::EntryFixture g;
        bool fault = true;
        // Captures the flag by reference, so clearing it further down lets the second boot pass
        // the same step without a fault.
        g.client.services->Get<AppLinks>().beforeStep = [&](int step) {
            if (fault && step == faultStep) throw std::runtime_error("injected at " + std::to_string(step));
        };
        g.Boot();
        // The failed entry did not keep itself: the check's load took it away.
        EXPECT_TRUE(g.Entries().empty());
        EXPECT_EQ(AppEntry::Instance(), nullptr);
        int failedEvents = 0, successEvents = 0;
        for (const auto& s : g.sink->sent) {
            failedEvents += s.name == "app_entry_failed";
            successEvents += s.name == "app_entry_success";
        }
        EXPECT_EQ(failedEvents, 1);
        EXPECT_EQ(successEvents, 0);
        EXPECT_TRUE(g.client.log.Contains("Restart scene..."));
        // The exception lands in the captured log with its stack, then
        // "Restart scene..."; the hook goes after that (a fault at step 2
        // comes before the hook).
        const std::string log = AppEntry::Log();
        // From step 3 on the hook is in place, so the log holds the fault and the restart line. A
        // message logged afterwards must leave the text as it was, which shows that the hook is
        // gone.
        if (faultStep > 2) {
            EXPECT_NE(log.find(": Exception: injected at " + std::to_string(faultStep) + "\n"),
                      std::string::npos);
            EXPECT_NE(log.find(": Log: Restart scene..."), std::string::npos);
            g.client.engine.ctx.Log().Log("after the unhook");
            EXPECT_EQ(AppEntry::Log(), log);
        } else {
            EXPECT_EQ(log, "");
        }
        // No pumps are left on a failure before step 9.
        g.Loop().RunFor(1.0, 0.01f);
        // A fault at step 12 comes after the pumps were started, so nothing is claimed about their
        // count there.
        if (faultStep < 9) {
            EXPECT_EQ(g.reception.updates, 0);
        }
        EXPECT_EQ(g.bootLoads, 1);
        fault = false;
        // Together with the second above this makes 2.95 s, just short of the three; the next 0.06
        // s reaches 3.01 s. The failed entry is already destroyed, so the wait does not depend on
        // it.
        g.Loop().RunFor(1.95, 0.01f);  // 2.95 s since the failure
        EXPECT_EQ(g.bootLoads, 1);
        g.Loop().RunFor(0.06, 0.01f);
        EXPECT_EQ(g.bootLoads, 2);  // the boot scene ran again
        g.Loop().Step(0.01f);       // and its objects started in the next frame
        ASSERT_NE(AppEntry::Instance(), nullptr);
        EXPECT_TRUE(AppEntry::Instance()->LogHooked());
        EXPECT_EQ(g.Entries().size(), 1u);
        // The network library's settings were stored once and stay.
        if (faultStep > 8) {
            EXPECT_TRUE(MMO::Network::NetCore::Config().m_isVantorClient);
        }
    }
    // The fixtures of the loop are gone here, yet the network settings and the installed logger
    // remain, as both belong to the process and not to one entry.
    EXPECT_TRUE(MMO::Network::NetCore::Config().m_isVantorClient);
    EXPECT_NE(NetLoger::Installed(), nullptr);
}

TEST_F(AppEntryTest, ASecondBootObjectDestroysItselfAndThePumpsKeepTheirRate) {
    f.Boot();
    AppEntry* first = AppEntry::Instance();
    const size_t eventsBefore = f.sink->sent.size();
    f.Loop().RunFor(1.0, 1.0f / 60);
    // In one second the reception and statistics pumps run four times and the game pump 33 times,
    // whatever the frame rate.
    EXPECT_EQ(f.reception.updates, 4);
    EXPECT_EQ(f.stats.updates, 4);
    EXPECT_EQ(f.game.updates, 33);
    // Another pass through the boot scene brings another entry object.
    f.scene.LoadScene(0);
    // This frame brings the second entry in; the instance must still be the first one.
    f.Loop().Step(1.0f / 60);
    EXPECT_EQ(f.bootLoads, 2);
    EXPECT_EQ(AppEntry::Instance(), first);
    f.Loop().Step(1.0f / 60);
    EXPECT_EQ(f.Entries(), (std::vector<AppEntry*>{first}));
    EXPECT_EQ(f.sink->sent.size(), eventsBefore + 1);  // only the check's "load_scene_connect"
    f.Loop().RunFor(2.0, 1.0f / 30);
    // The run now totals 1 + 2/60 + 2 = 3.03 s. Pumps left over from the second entry would push
    // the counts higher.
    EXPECT_EQ(f.reception.updates, 4 * 3);
    EXPECT_NEAR(f.game.updates, 101, 1);  // about 33 a second over 3.03 s
    // One log hook: each message is captured once.
    f.client.engine.ctx.Log().Log("marker-line");
    const std::string log = AppEntry::Log();
    // The first and last position are equal only when the text does not occur twice.
    EXPECT_EQ(log.find("marker-line"), log.rfind("marker-line"));
}

TEST_F(AppEntryTest, PumpsSkipConnectionsThatDoNotExist) {
    // Both are switched off before the boot, so the pumps meet the missing connections from their
    // first run.
    f.hasStats = false;
    f.hasGame = false;
    f.Boot();
    f.Loop().RunFor(1.0, 0.1f);
    EXPECT_EQ(f.reception.updates, 4);
    EXPECT_EQ(f.stats.updates, 0);
    EXPECT_EQ(f.game.updates, 0);
}

// The limit itself is still allowed: 35.0 s does nothing and 35.1 s reloads. Without a game
// connection, only the client is disconnected.
TEST_F(AppEntryTest, OnlyAPauseOfMoreThan35SecondsReloadsAndDisconnects) {
    struct Case {
        double pause;
        bool game;
        Names calls;
    };
    const Case cases[] = {
        {35.0, true, {}},
        {35.1, true, {"NetGame.Disconnect", "RcClient.Disconnect"}},
        {35.1, false, {"RcClient.Disconnect"}},
        {120.0, true, {"NetGame.Disconnect", "RcClient.Disconnect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pause);
        Tests::EntryFixture g;
        g.hasGame = c.game;
        g.Boot();
        g.Loop().RunFor(10.0, 0.1f);
        const int loads = g.bootLoads;
        g.Loop().NotifyPause(true);
        // Moves the clock without running frames, as in a real pause; the length is the difference
        // between the times noted at the two notifications.
        g.client.engine.time->Advance(c.pause);
        g.Loop().NotifyPause(false);
        EXPECT_EQ(g.calls, c.calls);
        EXPECT_NEAR(AppEntry::Instance()->PauseEndTime() - AppEntry::Instance()->PauseStartTime(), c.pause,
                    1e-4);
        // The disconnect calls were complete when the pause ended; the reload is counted after one
        // more frame.
        g.Loop().Step(0.01f);
        EXPECT_EQ(g.bootLoads, loads + (c.calls.empty() ? 0 : 1));
    }
}

TEST_F(AppEntryTest, QuitStopsTheReceptionFirstThenTheGameConnection) {
    f.Boot();
    f.Loop().RunFor(1.0, 0.1f);
    f.Loop().Quit();
    EXPECT_EQ(f.calls, (Names{"RcClient.OnApplicationQuit", "NetGame.OnApplicationQuit"}));
}

TEST_F(AppEntryTest, DestroySceneObjectWaitsForItsDelay) {
    f.Boot();
    // The start screen's load took the check away already; the entry stays.
    EXPECT_TRUE(f.Find<ObbCheckAndDownload>().empty());
    Oradun::Engine::SceneObject* screen = f.scene.FindByName("StartScreen");
    ASSERT_NE(screen, nullptr);
    // The reference to the object is no use once it is destroyed, so a handle is kept to ask
    // whether it is alive.
    const Oradun::Engine::ObjectHandle handle = screen->Handle();
    AppEntry::DestroySceneObject(*screen, 0.5f);
    f.Loop().RunFor(0.4, 0.1f);
    EXPECT_TRUE(f.scene.IsAlive(handle));
    f.Loop().RunFor(0.2, 0.1f);
    EXPECT_FALSE(f.scene.IsAlive(handle));
    AppEntry* entry = AppEntry::Instance();
    // The entry survives scene loads but not this call: after 0.6 s it is gone and the instance is
    // null again.
    AppEntry::DestroySceneObject(entry->Object(), 0.5f);
    f.Loop().RunFor(0.4, 0.1f);
    EXPECT_EQ(f.Entries().size(), 1u);
    f.Loop().RunFor(0.2, 0.1f);
    EXPECT_TRUE(f.Entries().empty());
    EXPECT_EQ(AppEntry::Instance(), nullptr);
    // Its pumps ended with it.
    const int updates = f.reception.updates;
    f.Loop().RunFor(1.0, 0.1f);
    EXPECT_EQ(f.reception.updates, updates);
}

TEST_F(AppEntryTest, RestartSceneReloadsTheBootScene) {
    f.Boot();
    // The load happens within the call, so the boot scene is active before any frame runs.
    AppEntry::Instance()->RestartScene();
    EXPECT_EQ(f.scene.ActiveSceneName(), "Boot");
    EXPECT_EQ(f.bootLoads, 2);
    f.Loop().Step(0.01f);  // its check starts and goes on to the start screen
    EXPECT_EQ(f.scene.ActiveSceneName(), "ConnectToServer");
    EXPECT_EQ(f.Entries().size(), 1u);
}

}  // namespace

namespace {

// The fixture is not booted here, so the single boot load counted at the end comes from the
// dialog.
TEST(PermissionDlgTest, TheDesktopGrantsAtOnceAndTheBootSceneRunsAgain) {
    Tests::EntryFixture f;
    f.scene.AddScene("Permission", [&f](Oradun::Engine::Scene& s) {
        s.CreateObject("PermissionDlg").AddComponent<PermissionDlg>(*f.client.services);
    });
    f.scene.LoadScene("Permission");
    auto dialogs = f.Find<PermissionDlg>();
    ASSERT_EQ(dialogs.size(), 1u);
    dialogs[0]->OnPressContinue();
    EXPECT_TRUE(f.client.log.Contains("Permission continue pressed"));
    f.Loop().Step(0.01f);
    ASSERT_FALSE(f.sink->sent.empty());
    EXPECT_EQ(f.sink->sent[0].name, "permission_success");  // then the boot scene's start-up
    // The boot scene is loaded, but its check has not started yet, so the start screen has not
    // replaced it.
    EXPECT_EQ(f.scene.ActiveSceneName(), "Boot");
    EXPECT_EQ(f.bootLoads, 1);
}

}  // namespace
