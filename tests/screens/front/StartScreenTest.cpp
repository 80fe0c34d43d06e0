// The start screen from its scene's load to the hangar, on an in-process
// reception peer, virtual time, injected reachability and remote settings,
// with the log and the analytics events captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/AnalyticsManager.h"
#include "app/analytics/AnalyticsSink.h"
#include "app/components/SmallComponents.h"
#include "app/settings/LocalStorage.h"
#include "client/reception/StatsServer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"
#include "model/operations/catalog/ClientPlatform.h"
#include "model/operations/catalog/LoginOperations.h"
#include "screens/front/DownloadDb.h"
#include "screens/front/StartScreen.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/support/database/SavedStaticDb.h"
#include "tests/support/services/TempFolder.h"
#include "tests/support/ui/UiDriver.h"

namespace {

namespace Shared = MMO::Common::Operations;
using MMO::Client::Vantor::ERcConnectState;
using MMO::Common::ReturnCode;
using MMO::Network::StatusCode;
using Oradun::Engine::Scene;
using Oradun::Engine::Services::ENetworkReachability;
using Oradun::Engine::Services::RemoteSettings;
using Shared::ELoginType;
using Shared::EType;
using Services = Oradun::Engine::Services::ClientServices;

// Stores the events in the order they were sent, so a test can compare the whole sequence of names
// or read one event's parameters. The user id is ignored.
struct RecordingSink : IAnalyticsSink {
    struct Event {
        std::string name;
        AnalyticsParams params;
        // Returns text in every case, so that a failed comparison prints something readable:
        // "<absent>" for a key that was not sent and "<int>" for a value that is not a string.
        std::string Param(const std::string& key) const {
            for (const auto& [k, v] : params)
                if (k == key)
                    return std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : "<int>";
            return "<absent>";
        }
    };
    void Send(const std::string& name, const AnalyticsParams& params) override {
        events.push_back({name, params});
    }
    void SetUserId(const std::string&) override {}
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
    int Count(const std::string& name) const {
        return int(
            std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
    }
    // Searches from the back, so the newest event of that name is returned, or null if there is
    // none. The pointer leads into the events vector: the next Send or a clear can invalidate it,
    // so read it before running more frames.
    const Event* Last(const std::string& name) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name) return &*it;
        return nullptr;
    }
    std::vector<Event> events;
};

struct StartFixture : RcTest::RcFixture {
    static constexpr const char* kVersion = "1.2.3";

    // Installs the services and registers the scenes. The lambdas read reach and remoteJson when
    // they are called, not when they are set, so a test can change either one between frames.
    StartFixture() {
        Services::Config c;
        c.context = &ctx.Engine();
        c.root = tmp.Path();
        c.applicationVersion = kVersion;
        services = &Services::Install(std::move(c));
        services->Get<AnalyticsManager>().SetSink(sink);
        services->System().internetReachability = [this] { return reach; };
        // An empty remoteJson still counts as a refresh but loads no keys. That is how a test gets
        // the case of a gate key that never arrives.
        services->Remote().SetSource([this](RemoteSettings& r) {
            ++refreshes;
            if (!remoteJson.empty()) r.LoadJson(remoteJson);
        });
        scene.AddScene("Boot", [](Scene&) {});
        // Each load builds a new screen and replaces the pointer, so after a restart the member
        // screen means the newest one.
        scene.AddScene("Start", [this](Scene& s) {
            UI::StartSceneOptions o;
            o.buildGuid = "b-1";
            screen = &UI::BuildStartScene(s, o);
        });
        // An almost empty hangar: a successful login can load it by name, and the tests only ask
        // which scene is active.
        scene.AddScene("DodeZivad", [](Scene& s) { s.CreateObject("AngarRoot"); });
        loaded =
            scene.sceneLoaded.AddListener([this](const std::string& name, int) { loads.push_back(name); });
    }

    // Loads the start scene; the screen starts in the next frame.
    void LoadStart() { scene.LoadScene("Start"); }
    // Frames of 1/60 s for that much game time.
    void Run(double seconds) { ui.Step(int(seconds * 60.0 + 0.5)); }
    // Covers the logins sent through the current peer since it was created, not only those of the
    // latest screen.
    std::vector<MMO::Network::OperationRequest> Logins() { return peer->Sent(EType::Login); }
    // Needs at least one login sent, since back() on an empty vector is undefined. The same holds
    // for Answer.
    std::shared_ptr<Shared::Login::Request> LastLogin() {
        return RcTest::FakeRcPeer::Body<Shared::Login::Request>(Logins().back());
    }
    // Answers the newest login with a normal response record. The exchange itself succeeds even
    // when the type is a refusal, which is why refused logins are logged with "code:SUCCESS".
    void Answer(ELoginType type) {
        Shared::Login::Response r;
        r.m_eLoginType = type;
        RcTest::Answer(rc(), Logins().back(), r);
    }
    // A missing object counts as inactive, so a false result means either hidden or not there.
    bool Active(const char* path) {
        auto* o = ui.Find(path);
        return o && o->ActiveInHierarchy();
    }
    // Counts from the fixture's construction and is never reset, so tests with several loads
    // compare against an earlier count.
    int LoadsOf(const std::string& name) const { return int(std::count(loads.begin(), loads.end(), name)); }
    // The index of the first log line containing text, or -1.
    int LineOf(const std::string& text) const {
        const auto& lines = log.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].message.find(text) != std::string::npos) return int(i);
        return -1;
    }

    RcTest::SavedStaticDb savedDb;
    Tests::TempFolder tmp;
    Services* services = nullptr;
    // Shared with the analytics manager, so the test can read the events that the manager
    // delivers.
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Scene& scene = ctx.Engine().Module<Scene>();
    RcTest::UiDriver ui{ctx.Engine()};
    // The network kind is also reported as text in the login event's "internet" parameter.
    ENetworkReachability reach = ENetworkReachability::ReachableViaLocalAreaNetwork;
    std::string remoteJson;
    int refreshes = 0;
    UI::StartScreen* screen = nullptr;
    std::vector<std::string> loads;
    Oradun::Engine::Subscription loaded;
};

using StartScreenTest = StartFixture;

// Over the live connection of the fixture: the routine's steps in order, the
// login at once without a new connection, the token sent and never logged.
TEST_F(StartScreenTest, TheStepsRunInOrderAndTheLoginGoesOutOverTheLiveConnection) {
    // The fixture's peer has connected before the test starts, so only the difference to this
    // count tells whether the screen connected again.
    const auto connectsBefore = peer->connects.size();
    LoadStart();
    Run(3.5);  // no gate key: the remote settings are waited for 3 s
    ASSERT_TRUE(screen->RoutineEnded());
    const std::vector<std::string> steps = {"StartScreen: begin",
                                            "RemoteSettings: ForceUpdate",
                                            "Dlgs: init",
                                            "Db: TryOwerrideDb",
                                            ">>> Try load db file:",
                                            "Application.version = 1.2.3",
                                            "CheckRouter: Address = 127.0.0.1 Version: 1.2.3 Point:5161",
                                            "Login: start connect",
                                            "Login: RcClient_OnChangeConnectState",
                                            "Try login: ",
                                            "Width:1280 | Height:720",
                                            "ApplyRenderQuality:"};
    int last = -1;
    for (const auto& step : steps) {
        const int at = LineOf(step);
        EXPECT_GT(at, last) << step;
        last = std::max(last, at);
    }
    // Compares the full list, so an extra event fails too. No "login" event is expected here
    // because the login has not been answered yet.
    EXPECT_EQ(sink->Names(),
              (std::vector<std::string>{"connect_scene_begin", "connect_scene_rmupdate", "connect_scene_db",
                                        "connect_scene_router", "connect_scene_net", "first_connect"}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ui.ReadText("StartScreen/Version"), "1.2.3/b-1");

    EXPECT_EQ(peer->connects.size(), connectsBefore);  // no new connection
    ASSERT_EQ(Logins().size(), 1u);
    const auto request = LastLogin();
    const std::string token = services->Get<LocalStorage>().m_accessToken;
    // The length of a GUID written with hyphens: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(token.size(), 36u);
    EXPECT_EQ(request->m_accessGuid, token);
    EXPECT_EQ(request->m_platformId, Shared::kClientPlatformId);
    EXPECT_EQ(request->m_countryCode, "Unknown");
    EXPECT_EQ(request->m_jsonParams, "");
    EXPECT_FALSE(log.FindSecret(token).has_value());
    // Without an answer that calls the tables old, neither the download panel nor a download
    // request may appear.
    EXPECT_FALSE(Active("StartScreen/DownloadDb"));
    EXPECT_TRUE(peer->Sent(EType::Cl2Rc_DownloadData).empty());

    // The stats connection of the same settings, not contacted yet.
    auto* stats = MMO::Client::Vantor::StatsServer::TryInstance();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->Settings().StatsServerAddress, "127.0.0.1");
    EXPECT_EQ(stats->Settings().StatsServerPort, 5163);
    EXPECT_EQ(stats->ConnectState(), ERcConnectState::DISCONNECT);
}

// Not connected: a fresh cache and peer connect to the version's server; the
// login leaves when the connection is reported.
TEST_F(StartScreenTest, WithoutAConnectionTheVersionsServerIsConnectedAndTheLoginFollowsTheConnect) {
    client.Init();
    remoteJson = R"({"Protocol_R11": true, "Server_v1.2.3": "10.1.2.3", "ServerPort_v1.2.3": 6000,
                     "StatServer_v1.2.3": "10.9.9.9", "StatServerPort_v1.2.3": 6001, "Server_v1.2.4": "no"})";
    LoadStart();
    Run(0.5);  // the gate key arrives with the refresh: no 3 s wait
    EXPECT_TRUE(log.Contains("Login: RcClient.Instance.Init"));
    EXPECT_EQ(peer->connects, (std::vector<std::string>{"10.1.2.3:6000"}));
    EXPECT_TRUE(Logins().empty());
    EXPECT_EQ(client.Settings().StatsServerAddress, "10.9.9.9");
    EXPECT_EQ(client.Settings().StatsServerPort, 6001);
    // The test reports the connection itself. The login goes out inside this call, with no further
    // frame.
    rc().OnStatusChanged(StatusCode::Connect);
    EXPECT_EQ(Logins().size(), 1u);
}

// A transport that cannot start a connection: the scene restarts after 3 s.
TEST_F(StartScreenTest, AConnectThatFailsAtOnceRestartsAfterThreeSeconds) {
    // The factory is set before Init, which creates the peer through it. The client owns the peer,
    // so the fixture keeps only a raw pointer to the newest one.
    client.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
        auto p = std::make_unique<RcTest::FakeRcPeer>(l);
        p->connectResult = false;
        peer = p.get();
        return p;
    });
    client.Init();
    remoteJson = R"({"Protocol_R11": true})";
    LoadStart();
    Run(0.5);
    ASSERT_EQ(peer->connects.size(), 1u);
    // Brackets the restart: 3.2 s after the load there is still one load of the scene, and after
    // 3.6 s there are two. The wait counts from the failed connect, not from the load.
    Run(2.7);
    EXPECT_EQ(LoadsOf("Start"), 1);
    Run(0.4);
    EXPECT_EQ(LoadsOf("Start"), 2);
    EXPECT_TRUE(log.Contains("RestartScene"));
}

// The routine is held before the refresh of the remote settings. When the network returns it
// continues from there on the same screen, without a click.
TEST_F(StartScreenTest, OfflineShowsTheWifiDialogAndGoesOnByItselfInTheFirstReachableFrame) {
    reach = ENetworkReachability::NotReachable;
    LoadStart();
    Run(2.0);
    EXPECT_TRUE(Active("StartScreen/WifiErrorDlg"));
    EXPECT_FALSE(log.Contains("RemoteSettings: ForceUpdate"));
    reach = ENetworkReachability::ReachableViaCarrierDataNetwork;
    // A single frame must both close the dialog and start the refresh.
    ui.Step(1);
    EXPECT_FALSE(Active("StartScreen/WifiErrorDlg"));
    EXPECT_TRUE(log.Contains("RemoteSettings: ForceUpdate"));
    // No remote settings are given, so the routine also sits out the 3 s wait for the gate key
    // before it ends.
    Run(3.5);
    EXPECT_TRUE(screen->RoutineEnded());
    EXPECT_EQ(LoadsOf("Start"), 1);  // no restart
}

TEST_F(StartScreenTest, TheWifiDialogsRetryRestartsAfterThreeSeconds) {
    reach = ENetworkReachability::NotReachable;
    LoadStart();
    Run(1.0);
    // The network stays unreachable, so the restart can only come from this click. It is absent
    // 2.8 s after the click and present after 3.1 s.
    ui.Click("StartScreen/WifiErrorDlg/Retry");
    Run(2.8);
    EXPECT_EQ(LoadsOf("Start"), 1);
    Run(0.3);
    EXPECT_EQ(LoadsOf("Start"), 2);
}

// With no remote settings the key never comes. The wait must end between 3.2 s and 3.5 s after the
// load, and the flow then goes on as if the gate were open, unlike with a key that is explicitly
// false.
TEST_F(StartScreenTest, TheGateWaitsThreeSecondsForItsKeyThenReadsItsDefault) {
    LoadStart();
    Run(3.2);  // 0.3 s, then a little under 3 s of polls
    EXPECT_FALSE(log.Contains("Dlgs: init"));
    Run(0.3);
    EXPECT_TRUE(log.Contains("Dlgs: init"));
    EXPECT_TRUE(log.Contains("Db: TryOwerrideDb"));  // the default is true
    EXPECT_EQ(Logins().size(), 1u);
}

TEST_F(StartScreenTest, AClosedGateShowsTheVersionDialogAndStopsTheFlow) {
    remoteJson = R"({"Protocol_R11": false})";
    LoadStart();
    Run(1.0);
    EXPECT_TRUE(Active("StartScreen/VersionErrorDlg"));
    const auto* error = sink->Last("protocol_error");
    ASSERT_NE(error, nullptr);
    // The type tells where the refusal came from: "RemoteSettings" for the gate, "Response" when
    // the login's answer reports a protocol error.
    EXPECT_EQ(error->Param("type"), "RemoteSettings");
    EXPECT_EQ(error->Param("protocol"), "R11");
    EXPECT_FALSE(log.Contains("Db: TryOwerrideDb"));
    EXPECT_TRUE(Logins().empty());
    // The routine stays at the gate instead of ending, so nothing after it runs.
    EXPECT_FALSE(screen->RoutineEnded());

    // Update opens the link (http and https only) and reloads the scene.
    std::vector<std::string> opened;
    // Stands in for the system's browser and reports success. A link of another scheme must be
    // refused before it gets here.
    ctx.Engine().Module<UrlOpener>().SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const char* link : {"https://example.org/update", "file:///etc/passwd"}) {
        // The JSON is stored as well as loaded: LoadJson makes the link known to the current
        // screen, and remoteJson gives the reloaded screen the same closed gate at its own
        // refresh.
        remoteJson = std::string(R"({"Protocol_R11": false, "UpdateLink": ")") + link + "\"}";
        services->Remote().LoadJson(remoteJson);
        const int before = LoadsOf("Start");
        ui.Click("StartScreen/VersionErrorDlg/Update");
        // The reload happens within the click and for both links, so a refused link does not keep
        // the player on the old screen.
        EXPECT_EQ(LoadsOf("Start"), before + 1) << link;
        Run(1.0);  // the new screen stops at the gate again
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/update"}));
    EXPECT_TRUE(log.Contains("StartScreen: the update link was not opened"));
}

// The length is counted in characters, not bytes. The escaped messages consist of two-byte UTF-8
// characters: two of them are 4 bytes and stay hidden, three are 6 bytes and show.
TEST_F(StartScreenTest, AServerNoticeShowsOnlyPastTwoCharacters) {
    struct Case {
        const char* message;
        bool shown;
    };
    for (const Case& c : {Case{"ab", false}, Case{"abc", true}, Case{"\xD0\x96\xD0\x96", false},
                          Case{"\xD0\x96\xD0\x96\xD0\x96", true}}) {
        SCOPED_TRACE(c.message);
        remoteJson = std::string(R"({"Protocol_R11": true, "Message": ")") + c.message + "\"}";
        LoadStart();
        Run(0.6);
        // The routine ends with or without a notice, so the dialog does not hold up the login.
        ASSERT_TRUE(screen->RoutineEnded());
        EXPECT_EQ(Active("StartScreen/ServerWorksDlg"), c.shown);
        if (c.shown) {
            EXPECT_EQ(ui.ReadText("StartScreen/ServerWorksDlg/Text"), c.message);
        }
    }
    // The default "!" shows nothing; Ok closes a notice.
    remoteJson = R"({"Protocol_R11": true, "Message": "Maintenance at noon"})";
    LoadStart();
    Run(0.6);
    ui.Click("StartScreen/ServerWorksDlg/Ok");
    EXPECT_FALSE(Active("StartScreen/ServerWorksDlg"));
}

// Each answer of the login, as the outcome table has it.
TEST_F(StartScreenTest, EachLoginOutcomeHasItsEffect) {
    enum class Effect { Hangar, Download, VersionDialog, Restart };
    struct Case {
        const char* name;
        bool fail;  // answered with a failure code instead of a record
        ELoginType type;
        Effect effect;
        const char* logLine;
        const char* protocolError;  // "" for none
    };
    // A null logLine means that no line is checked. In the failed exchange the type is not sent,
    // because the fail flag selects a failure code instead.
    const Case cases[] = {
        {"normal", false, ELoginType::eNORMAL, Effect::Hangar, "Login SUCCESS", ""},
        {"old tables", false, ELoginType::eINVALID_DB_VERSION, Effect::Download, nullptr, ""},
        {"protocol", false, ELoginType::ePROTOCOL_ERROR, Effect::VersionDialog, "Login FAULED, code:SUCCESS",
         "Response"},
        {"refused", false, ELoginType::eFAULED, Effect::Restart, "Login FAULED, code:SUCCESS", "LoginFauled"},
        {"admin", false, ELoginType::eADMIN, Effect::Restart, "Login FAULED, code:SUCCESS", "Unknown"},
        {"failed exchange", true, ELoginType::eNORMAL, Effect::Restart, "Login FAULED, code:FAULED",
         "Unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remoteJson = R"({"Protocol_R11": true})";
        // Contains and Last look at everything recorded so far, so without this the "Login
        // SUCCESS" of the first case would fail the checks of the later ones.
        log.Clear();
        sink->events.clear();
        // Taken before the load, so the case's own load makes it starts + 1 and a restart makes it
        // starts + 2.
        const int starts = LoadsOf("Start");
        LoadStart();
        Run(0.6);
        ASSERT_FALSE(Logins().empty());
        // Taken after the login was sent, so a later increase is due to the answer.
        const int disconnects = peer->disconnects;
        if (c.fail)
            RcTest::Fail(rc(), Logins().back(), ReturnCode::InvalidOperation);
        else
            Answer(c.type);
        if (c.logLine) {
            EXPECT_TRUE(log.Contains(c.logLine));
        }
        const auto* error = sink->Last("protocol_error");
        if (*c.protocolError) {
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->Param("type"), c.protocolError);
            EXPECT_EQ(error->Param("protocol"), "R11");
        } else {
            EXPECT_EQ(error, nullptr);
        }
        const auto* login = sink->Last("login");
        switch (c.effect) {
            case Effect::Hangar:
                // The hangar is active as soon as the answer has been handled, without another
                // frame.
                EXPECT_EQ(scene.ActiveSceneName(), "DodeZivad");
                EXPECT_TRUE(log.Contains("Load angar"));
                ASSERT_NE(login, nullptr);
                EXPECT_EQ(login->Param("success"), "True");
                EXPECT_EQ(login->Param("internet"), "ReachableViaLocalAreaNetwork");
                EXPECT_EQ(login->Param("err"), "SUCCESS");
                break;
            case Effect::Download:
                EXPECT_TRUE(Active("StartScreen/DownloadDb"));
                EXPECT_EQ(login, nullptr);
                Run(0.2);  // the download asks for its first chunk
                EXPECT_EQ(peer->Sent(EType::Cl2Rc_DownloadData).size(), 1u);
                break;
            case Effect::VersionDialog:
                EXPECT_TRUE(Active("StartScreen/VersionErrorDlg"));
                EXPECT_EQ(login, nullptr);
                // Longer than the 2 s after which a refused login restarts, so a restart would
                // show in the count.
                Run(5.0);
                EXPECT_EQ(LoadsOf("Start"), starts + 1);  // no restart
                EXPECT_EQ(peer->disconnects, disconnects);
                break;
            case Effect::Restart:
                ASSERT_NE(login, nullptr);
                EXPECT_EQ(login->Param("success"), "False");
                // The parameter carries the return code of the exchange, not the login type. A
                // refused login therefore has success "False" together with err "SUCCESS".
                EXPECT_EQ(login->Param("err"), c.fail ? "FAULED" : "SUCCESS");
                EXPECT_EQ(peer->disconnects, disconnects + 1);
                // Brackets the restart at 2 s after the answer: not there after 1.9 s, done after
                // 2.1 s. This is shorter than the 3 s after a failed connect.
                Run(1.9);
                EXPECT_EQ(LoadsOf("Start"), starts + 1);
                Run(0.2);
                EXPECT_EQ(LoadsOf("Start"), starts + 2);
                break;
        }
        if (c.effect != Effect::Hangar) {
            EXPECT_NE(scene.ActiveSceneName(), "DodeZivad");
            EXPECT_FALSE(log.Contains("Login SUCCESS"));
        }
    }
}

TEST_F(StartScreenTest, ADisconnectMidLoginRefreshesAndReloadsTheStartScene) {
    remoteJson = R"({"Protocol_R11": true})";
    LoadStart();
    Run(0.6);
    ASSERT_EQ(Logins().size(), 1u);
    const int refreshesBefore = refreshes;
    // Set before the disconnect, so that the logged network state is already NotReachable and the
    // reloaded screen stops at the wifi dialog.
    reach = ENetworkReachability::NotReachable;
    rc().OnStatusChanged(StatusCode::Disconnect);
    EXPECT_TRUE(log.Contains("Internet: NotReachable"));
    // The refresh happens while the disconnect is being handled, before any frame runs.
    EXPECT_EQ(refreshes, refreshesBefore + 1);
    // The reception client reloads the start scene at once; the old screen's
    // restart dies with it, and the new one waits for the internet.
    EXPECT_EQ(LoadsOf("Start"), 2);
    // Longer than both the 2 s and the 3 s restart waits, so a restart left over from the old
    // screen would appear as a third load.
    Run(4.0);
    EXPECT_EQ(LoadsOf("Start"), 2);
    EXPECT_TRUE(Active("StartScreen/WifiErrorDlg"));
    // A late answer to the lost login reaches no screen.
    Answer(ELoginType::eNORMAL);
    EXPECT_NE(scene.ActiveSceneName(), "DodeZivad");
}

// Repeats start and login three times over one set of services. The "login" event comes each time,
// while the two first events come only in the first round.
TEST_F(StartScreenTest, FirstConnectAndFirstLoginAreSentOncePerInstallation) {
    remoteJson = R"({"Protocol_R11": true})";
    for (int run = 0; run < 3; ++run) {
        // From the hangar back to the start over the live connection.
        LoadStart();
        Run(0.6);
        Answer(ELoginType::eNORMAL);
        ASSERT_EQ(scene.ActiveSceneName(), "DodeZivad");
    }
    EXPECT_EQ(Logins().size(), 3u);
    EXPECT_EQ(sink->Count("login"), 3);
    EXPECT_EQ(sink->Count("first_connect"), 1);
    EXPECT_EQ(sink->Count("first_login"), 1);
    // The flag is stored under the event's own name in the settings. These outlive the screen, so
    // later screens find it and stay silent.
    EXPECT_EQ(services->Settings().GetInt("first_connect"), 1);
    EXPECT_EQ(services->Settings().GetInt("first_login"), 1);
    // One token for every login.
    const std::string token = LastLogin()->m_accessGuid.value_or("");
    for (const auto& r : Logins())
        EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Login::Request>(r)->m_accessGuid, token);
    EXPECT_FALSE(log.FindSecret(token).has_value());
}

// A disconnect in the hangar no longer reaches the start screen it left.
TEST_F(StartScreenTest, TheScreenLeavesTheConnectStateEventWithItsScene) {
    remoteJson = R"({"Protocol_R11": true})";
    LoadStart();
    Run(0.6);
    Answer(ELoginType::eNORMAL);
    Run(0.1);
    const int refreshesBefore = refreshes;
    reach = ENetworkReachability::NotReachable;
    rc().OnStatusChanged(StatusCode::Disconnect);
    // Checked with no frame in between. The same disconnect during a login raises this count by
    // one and logs the network state at once, so an unchanged count shows that the screen no
    // longer listens.
    EXPECT_EQ(refreshes, refreshesBefore);
    EXPECT_FALSE(log.Contains("Internet: NotReachable"));
}

}  // namespace
