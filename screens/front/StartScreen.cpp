/*
 * Takes the player from the first frame of the start scene to the hangar. StartRoutine waits for
 * the network and the remote settings, stops at the version dialog if the gate is off, applies the
 * stored db, listens for connection changes and calls CheckRouter, which sets the addresses and
 * calls Login. From there events lead: a connection triggers SendLogin, and Login_Response loads
 * the hangar, starts the db download, asks for an update, or disconnects and restarts the scene.
 * BuildStartScene creates the scene's objects and sets the pointers that these steps use.
 */
#include "screens/front/StartScreen.h"

#include <algorithm>
#include <string_view>

#include "app/analytics/AnalyticsManager.h"
#include "app/components/SmallComponents.h"
#include "app/entry/AppEntry.h"
#include "app/settings/GameSettings.h"
#include "app/settings/LocalStorage.h"
#include "client/ClientContext.h"
#include "client/ReconnectBackoff.h"
#include "client/reception/Operations.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "client/reception/StatsServer.h"
#include "engine/core/EngineContext.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "screens/front/AccessToken.h"
#include "screens/front/DownloadDb.h"

namespace UI {

using MMO::Client::Vantor::ERcConnectState;
using MMO::Client::Vantor::RcClient;
using MMO::Client::Vantor::StatsServer;
using MMO::Common::EOpRet;
using Oradun::Engine::NextFrame;
using Oradun::Engine::Routine;
using Oradun::Engine::WaitForSeconds;
using Oradun::Engine::Services::ClientServices;
using Oradun::Engine::Services::ENetworkReachability;
namespace Shared = MMO::Common::Operations;

namespace {

// Names both the remote gate key and the protocol in the analytics events, so the two agree.
const std::string kProtocol(Shared::Login::PROTOCOL_ID);

// Characters, not bytes: a notice of two Cyrillic letters is two long.
std::size_t Utf8Length(std::string_view text) {
    // Counts the bytes that do not have the continuation form 10xxxxxx. Two Cyrillic letters take
    // four bytes, two of them continuations, which leaves 2.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

ClientServices* ServicesOf(Oradun::Engine::EngineContext& ctx) {
    return ctx.FindModule<ClientServices>();
}

// Null when the client services are absent, so callers test the result before reporting.
AnalyticsManager* AnalyticsOf(Oradun::Engine::EngineContext& ctx) {
    auto* services = ServicesOf(ctx);
    return services ? &services->Get<AnalyticsManager>() : nullptr;
}

// A dialog that was not set is skipped, so a scene may leave some out.
void Show(Oradun::Engine::SceneObject* dlg, bool on) {
    if (dlg) dlg->SetActive(on);
}

}  // namespace

StartStatsHolder::StartStatsHolder(ClientServices&) {}
StartStatsHolder::~StartStatsHolder() = default;

StartScreen::StartScreen() : Component(0, Oradun::Engine::kPassNone) {}
StartScreen::~StartScreen() = default;

void StartScreen::Start() {
    GetScene().Context().Routines().Start(Owner(), StartRoutine(), "StartScreen.Start");
}

void StartScreen::OnDestroy() {
    // A later disconnect (in the hangar) must not reach a dead start screen.
    m_connectState = {};
}

// Empty without the services.
std::string StartScreen::AppVersion() const {
    auto* services = ServicesOf(GetScene().Context());
    return services ? services->System().applicationVersion : std::string();
}

// Missing services count as no network.
bool StartScreen::Reachable() const {
    auto* services = ServicesOf(GetScene().Context());
    return services && services->System().InternetReachability() != ENetworkReachability::NotReachable;
}

// The network state as text for the login events; without services it names NotReachable, in line
// with Reachable.
std::string StartScreen::ReachabilityName() const {
    auto* services = ServicesOf(GetScene().Context());
    const auto state =
        services ? services->System().InternetReachability() : ENetworkReachability::NotReachable;
    return std::string(EnumName(state));
}

void StartScreen::ForceRemoteUpdate() {
    if (auto* services = ServicesOf(GetScene().Context())) services->Remote().ForceUpdate();
}

// Runs over many frames, giving control back at each co_await. m_routineEnded is set on the last
// line, so the two early exits, no services and a closed gate, leave it as it was.
Routine StartScreen::StartRoutine() {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    ClientServices* services = ServicesOf(ctx);
    if (!services) {
        log.LogError("StartScreen: no client services");
        co_return;
    }
    AnalyticsManager& analytics = services->Get<AnalyticsManager>();
    auto& remote = services->Remote();

    log.Log("StartScreen: begin");
    if (m_version) m_version->SetText(AppVersion() + "/" + m_buildGuid);
    analytics.OnCustomEvent("connect_scene_begin");
    co_await WaitForSeconds{kBeginWaitSeconds};

    // There is no time limit here: the dialog stays up and the network is checked again each frame
    // until it is back.
    while (!Reachable()) {
        Show(m_wifiErrorDlg, true);
        co_await NextFrame{};
    }
    Show(m_wifiErrorDlg, false);

    analytics.OnCustomEvent("connect_scene_rmupdate");
    log.Log("RemoteSettings: ForceUpdate");
    ForceRemoteUpdate();
    startWaitTime = ctx.Clock().Time();
    const std::string gateKey = kGateKeyPrefix + kProtocol;
    // Ends when the gate key is present or the wait time has passed, whichever is first. A key
    // that is already there ends the loop without a single poll wait.
    while (!(ctx.Clock().Time() - startWaitTime > kRemoteSettingsWaitSeconds || remote.HasKey(gateKey)))
        co_await WaitForSeconds{kRemoteSettingsPollSeconds};

    log.Log("Dlgs: init");
    Show(m_wifiErrorDlg, false);
    Show(m_versionErrorDlg, false);
    // The default is true, so settings that never arrived let the player through and an explicit
    // false is needed to stop here. After this return no listener is added and no login is tried.
    if (!remote.GetBool(gateKey, true)) {
        Show(m_versionErrorDlg, true);
        analytics.OnProtocolError("RemoteSettings", kProtocol);
        co_return;
    }

    analytics.OnCustomEvent("connect_scene_db");
    log.Log("Db: TryOwerrideDb");
    // Has to come before CheckRouter, which starts the login: the login names the version of the
    // tables in use, so the stored ones must be in place by then.
    if (m_downloadDb) m_downloadDb->TryOwerrideDb();

    // Added before CheckRouter because the Login inside it may connect, and the state change must
    // find a listener. The returned handle is kept in m_connectState, which OnDestroy clears to
    // end the subscription.
    m_connectState = RcClient::Instance().OnChangeConnectState.AddListener(
        [this](ERcConnectState state) { RcClient_OnChangeConnectState(state); });
    CheckRouter();
    CheckMessage();

    // Fallback for a context without an input module; the log line then shows a height of 0.
    int width = services->System().screenWidth;
    int height = 0;
    if (auto* input = ctx.FindModule<Oradun::Engine::Input>()) {
        width = input->screen().width;
        height = input->screen().height;
    }
    log.Log("Width:" + std::to_string(width) + " | Height:" + std::to_string(height));
    GameSettings::ApplySound();
    GameSettings::ApplyRenderQuality();
    if (AppEntry* entry = AppEntry::Find(ctx)) entry->SetEnableSound(true);
    m_routineEnded = true;
}

// Picks the servers for this app version. Each key is a prefix followed by the version, so version
// "1.2" reads kServerKey + "1.2", and builds in use side by side can be sent to different servers.
// A key that is not set gives the screen's default.
void StartScreen::CheckRouter() {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    ClientServices* services = ServicesOf(ctx);
    if (!services) return;
    auto& remote = services->Remote();
    const std::string version = AppVersion();
    log.Log("Application.version = " + version);
    services->Get<AnalyticsManager>().OnCustomEvent("connect_scene_router");

    // A reference into the client's own settings: address and port must be written before Login,
    // which may connect at once.
    auto& settings = RcClient::Instance().Settings();
    settings.ServerAddress = remote.GetString(kServerKey + version, m_defaultServerAddress);
    settings.ServerPort = remote.GetInt(kServerPortKey + version, m_defaultServerPort);
    log.Log("CheckRouter: Address = " + settings.ServerAddress + " Version: " + version +
            " Point:" + std::to_string(settings.ServerPort));
    Login();

    // The stats server falls back to the same default address as the main one; just the port has a
    // default of its own.
    settings.StatsServerAddress = remote.GetString(kStatsServerKey + version, m_defaultServerAddress);
    settings.StatsServerPort = remote.GetInt(kStatsServerPortKey + version, m_defaultStatsServerPort);
    // Contacted only when a screen sends it a request; the old one goes first
    // so the new one is the client's newest.
    auto& holder = services->Get<StartStatsHolder>();
    holder.stats.reset();
    holder.stats = std::make_unique<StatsServer>(&settings);
}

void StartScreen::CheckMessage() {
    auto* services = ServicesOf(GetScene().Context());
    if (!services) return;
    const std::string message = services->Remote().GetString(kMessageKey, "!");
    // A message of exactly kMessageHiddenUpTo characters is still hidden. Without a remote value
    // the text is "!", which is 1 character long.
    if (Utf8Length(message) <= kMessageHiddenUpTo) return;
    if (m_serverWorksText) m_serverWorksText->SetText(message);
    Show(m_serverWorksDlg, true);
}

// Reaches the login by one of three ways: at once over a live connection, after the wait the
// backoff asks for, or through Connect right away.
void StartScreen::Login() {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    log.Log("Login: start connect");
    if (auto* analytics = AnalyticsOf(ctx)) analytics->OnCustomEvent("connect_scene_net");
    auto& rc = RcClient::Instance();
    if (rc.ConnectState() == ERcConnectState::CONNECT) {
        // A reload over a live connection keeps its account cache.
        log.Log("Login: RcClient_OnChangeConnectState");
        // A connection that is already up brings no new state change, so the handler is called by
        // hand and the login takes the same path as after a fresh connect. Init is not called on
        // this path.
        RcClient_OnChangeConnectState(ERcConnectState::CONNECT);
        return;
    }
    log.Log("Login: RcClient.Instance.Init");
    // Without a backoff object the wait is 0 and the attempt starts now. The log cuts the wait to
    // whole seconds, so 2.7 shows as 2.
    const double wait = m_reconnect ? m_reconnect->NextWait(ctx.Clock().TimeDouble()) : 0.0;
    if (wait > 0) {
        log.Log("Login: next connection attempt in " + std::to_string(int(wait)) + " s");
        ctx.Timers().Invoke(Owner(), "Connect", static_cast<float>(wait), [this] { Connect(); });
        return;
    }
    Connect();
}

void StartScreen::Connect() {
    auto& rc = RcClient::Instance();
    rc.Init();
    // An attempt that cannot begin takes the same way as the Retry button: the scene restarts
    // after kRefreshDelaySeconds.
    if (!rc.Connect()) OnPressRefrash();
}

// Called by the client on a state change and by Login for a connection that is already up.
void StartScreen::RcClient_OnChangeConnectState(ERcConnectState state) {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    switch (state) {
        case ERcConnectState::DISCONNECT:
            if (!Reachable()) {
                log.Log("Internet: NotReachable");
                Show(m_wifiErrorDlg, true);
            }
            // The restarted scene reads the server address from the remote settings again, so a
            // fresh copy is asked for first, during the delay.
            ForceRemoteUpdate();
            ctx.Timers().Invoke(Owner(), "RestartScene", kRefreshDelaySeconds, [this] { RestartScene(); });
            break;
        case ERcConnectState::CONNECT: {
            // Gives the backoff the time of this success; Login asks the same object for the next
            // wait.
            if (m_reconnect) m_reconnect->Connected(ctx.Clock().TimeDouble());
            log.Log("Try login: ");
            SendLogin();
            break;
        }
        // Nothing to do yet: the outcome arrives as CONNECT or DISCONNECT.
        case ERcConnectState::WAITING_FOR_CONNECT:
            break;
    }
}

// Sends the token, the place and the device information, and leaves the result to Login_Response.
// On the first run the token is made and saved here, before the request goes out.
void StartScreen::SendLogin() {
    auto& ctx = GetScene().Context();
    ClientServices* services = ServicesOf(ctx);
    if (!services) return;
    const std::optional<std::string> token = UI::AccessToken(services->Get<LocalStorage>());
    if (!token) {
        // No guessable token instead: this start cannot log in.
        ctx.Log().LogError("Login: no access token (no secure random source)");
        // Nothing is sent and the connection is not closed here; the restarted scene asks for a
        // token again.
        OnPressRefrash();
        return;
    }
    // The unknown value covers two cases: no AppEntry at all, and an entry whose location has no
    // country or city.
    std::string country = IpLocation::kUnknown;
    std::string city = IpLocation::kUnknown;
    if (AppEntry* entry = AppEntry::Find(ctx)) {
        country = entry->GetIpLocation().countryCode.value_or(IpLocation::kUnknown);
        city = entry->GetIpLocation().city.value_or(IpLocation::kUnknown);
    }
    // The answer may come after the scene changed: it finds the screen again.
    Oradun::Engine::Scene* scene = &GetScene();
    // A handle instead of this: if the screen's object is gone when the answer arrives, Find gives
    // null and the answer is dropped. The scene is held by a plain pointer, so it has to outlast
    // the request.
    const Oradun::Engine::ObjectHandle self = Object().Handle();
    MMO::Client::Vantor::Operations::Login::SendRequest(
        RcClient::Instance().Rc(), *token, "", Shared::kClientPlatformId, country, city,
        AppEntry::DeviceInfo(),
        [scene, self](const std::shared_ptr<MMO::Common::IOperationHandler>& handler, EOpRet ret) {
            Oradun::Engine::SceneObject* object = scene->Find(self);
            StartScreen* screen = object ? object->GetComponent<StartScreen>() : nullptr;
            if (screen && !screen->Destroyed()) screen->Login_Response(handler, ret);
        });
    auto& settings = services->Settings();
    // Marks the first login request sent, not the first one accepted, which kFirstLoginKey records
    // in Login_Response. The flag is saved at once, so the event is not repeated on the next
    // start.
    if (settings.GetInt(kFirstConnectKey, 0) == 0) {
        services->Get<AnalyticsManager>().OnFirstConnect();
        settings.SetInt(kFirstConnectKey, 1);
        settings.Save();
    }
}

// Sorts the answer in a fixed order: old tables, success, protocol error, then everything else.
// The first three return early; what is left restarts the scene and closes the connection.
void StartScreen::Login_Response(const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                                 EOpRet retCode) {
    auto& ctx = GetScene().Context();
    auto& log = ctx.Log();
    ClientServices* services = ServicesOf(ctx);
    AnalyticsManager* analytics = AnalyticsOf(ctx);
    std::shared_ptr<Shared::Login::Response> response =
        handler ? std::dynamic_pointer_cast<Shared::Login::Response>(handler->GetResponse()) : nullptr;
    // A failed exchange leaves the record as made: eNORMAL, read with a
    // failure code. A success without a record is no success.
    const auto type = response ? response->m_eLoginType : Shared::ELoginType::eNORMAL;
    // Needed beside the type: a failure code without a record gives eNORMAL, and the type alone
    // would then lead to the hangar.
    const bool answered = retCode == EOpRet::SUCCESS && response;
    if (answered && type == Shared::ELoginType::eINVALID_DB_VERSION) {
        // Activating the object starts its download, which ends by loading the boot scene. That is
        // why no restart timer is set here.
        if (m_downloadDb) m_downloadDb->Object().SetActive(true);
        return;
    }
    if (answered && type == Shared::ELoginType::eNORMAL) {
        log.Log("Login SUCCESS");
        LoadAngar();
        if (analytics) analytics->OnLogin(true, ReachabilityName(), MMO::Common::ToString(retCode));
        // An unset key reads as 0, so the event goes out once and the saved 1 holds it back at
        // later logins. The flag is set even when there is no analytics to report to.
        if (services && services->Settings().GetInt(kFirstLoginKey, 0) == 0) {
            if (analytics) analytics->OnFirstLogin();
            services->Settings().SetInt(kFirstLoginKey, 1);
            services->Settings().Save();
        }
        return;
    }
    log.Log(std::string("Login FAULED, code:") + MMO::Common::ToString(retCode));
    // Does not ask for answered, so a record with this type counts even beside a failure code.
    // Returning here skips the restart timer, and the dialog stays until the player acts.
    if (type == Shared::ELoginType::ePROTOCOL_ERROR) {
        // The connection stays open: the player is to update.
        Show(m_versionErrorDlg, true);
        if (analytics) analytics->OnProtocolError("Response", kProtocol);
        return;
    }
    ctx.Timers().Invoke(Owner(), "RestartScene", kLoginFailedRestartSeconds, [this] { RestartScene(); });
    if (analytics) {
        // A failed exchange with no record has type eNORMAL and is therefore reported as
        // "Unknown".
        analytics->OnProtocolError(type == Shared::ELoginType::eFAULED ? "LoginFauled" : "Unknown",
                                   kProtocol);
        analytics->OnLogin(false, ReachabilityName(), MMO::Common::ToString(retCode));
    }
    RcClient::Instance().Disconnect();
}

void StartScreen::LoadAngar() {
    GetScene().Context().Log().Log("Load angar");
    if (m_progress) m_progress->SetText("Load scene...");
    GetScene().LoadScene(kHangarScene);
}

void StartScreen::RestartScene() {
    GetScene().Context().Log().Log("RestartScene");
    GetScene().LoadScene(kStartScene);
}

// Serves the Retry button and also the code's own failures: a connection attempt that could not
// begin and a missing token. The restart is delayed, not immediate.
void StartScreen::OnPressRefrash() {
    GetScene().Context().Timers().Invoke(Owner(), "RestartScene", kRefreshDelaySeconds,
                                         [this] { RestartScene(); });
}

void StartScreen::OnPressUpdate() {
    auto& ctx = GetScene().Context();
    auto& opener = ctx.Module<UrlOpener>();
    auto* services = ServicesOf(ctx);
    // The remote link wins; the opener's m_rateUrl stands in when the key is not set or there are
    // no services.
    const std::string link =
        services ? services->Remote().GetString(kUpdateLinkKey, opener.m_rateUrl) : opener.m_rateUrl;
    if (!opener.Open(link)) ctx.Log().LogWarning("StartScreen: the update link was not opened");
    // Runs whether or not the link opened: the scene starts over, so the gate is checked again.
    GetScene().LoadScene(std::string(GetScene().ActiveSceneName()));
}

// ---- the start scene's objects

namespace {

using namespace Oradun::Engine;

// Uses one point as both anchors and as the pivot, so position is the offset between that point of
// the box and the same point of the parent. With anchor {1, 0}, position {-12, 8} and size {360,
// 32}, the lower right corner sits 12 in and 8 up from the parent's, and the box reaches 372 in
// from the right edge.
SceneObject& Node(Scene& scene, const std::string& name, Transform& parent, Vector2 anchor, Vector2 position,
                  Vector2 size) {
    SceneObject& o = scene.CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchor, anchor);
    rt.SetPivot(anchor);
    rt.SetAnchoredPosition(position);
    rt.SetSizeDelta(size);
    return o;
}

// Returns the text component, so that callers can adjust what differs from the white, size 24
// default.
Text& Label(Scene& scene, const std::string& name, Transform& parent, Vector2 anchor, Vector2 position,
            Vector2 size, const std::string& text) {
    Text& t = Node(scene, name, parent, anchor, position, size).AddComponent<Text>();
    t.SetText(text);
    t.fontSize = 24;
    t.SetColor({1, 1, 1, 1});
    return t;
}

// Places the button at the bottom centre of its parent, 24 up from the edge, which suits a dialog
// with a single button.
Button& MakeButton(Scene& scene, const std::string& name, Transform& parent, const std::string& text) {
    SceneObject& o = Node(scene, name, parent, {0.5f, 0.0f}, {0, 24}, {240, 64});
    o.AddComponent<Image>().SetColor({0.2f, 0.45f, 0.8f, 1});
    Button& b = o.AddComponent<Button>();
    Text& t = Label(scene, "Text", o.GetTransform(), {0.5f, 0.5f}, {0, 0}, {240, 64}, text);
    // The label covers the whole button; with this off, a press goes to the button's image behind
    // it.
    t.raycastTarget = false;
    return b;
}

// A centred panel, hidden until its screen shows it.
SceneObject& Dialog(Scene& scene, const std::string& name, Transform& parent, const std::string& text) {
    SceneObject& dlg = Node(scene, name, parent, {0.5f, 0.5f}, {0, 0}, {640, 320});
    dlg.AddComponent<Image>().SetColor({0.05f, 0.05f, 0.08f, 0.92f});
    // The text box covers 24 to 224 from the top of the 320 high panel. A button from MakeButton
    // covers 24 to 88 from the bottom, which is 232 to 296 from the top, so 8 stay free between
    // them.
    Label(scene, "Text", dlg.GetTransform(), {0.5f, 1.0f}, {0, -24}, {600, 200}, text).raycastTarget = false;
    return dlg;
}

}  // namespace

// Creates the objects first and adds the screen component last, when the things its pointers name
// exist. Those pointers are plain: the scene owns the objects.
StartScreen& BuildStartScene(Scene& scene, const StartSceneOptions& options) {
    SceneObject& root = scene.CreateObject("StartScreen");
    root.AddComponent<Canvas>();
    root.AddComponent<RectTransform>();
    Transform& parent = root.GetTransform();

    Text& version = Label(scene, "Version", parent, {1, 0}, {-12, 8}, {360, 32}, "");
    version.raycastTarget = false;
    // In the corner, clear of the scene: the box grows left from it.
    version.alignment = TextAnchor::LowerRight;
    Text& progress = Label(scene, "Progress", parent, {0.5f, 0}, {0, 48}, {640, 32}, "");
    progress.raycastTarget = false;

    SceneObject& download = Node(scene, "DownloadDb", parent, {0.5f, 0.5f}, {0, -200}, {640, 80});
    Image& bar =
        Node(scene, "Bar", download.GetTransform(), {0.5f, 0}, {0, 0}, {600, 20}).AddComponent<Image>();
    // A filled image shows the part given by its fill amount, from the left: 0.3 of the 600 wide
    // bar shows 180.
    bar.type = Image::Type::Filled;
    bar.fillMethod = Image::FillMethod::Horizontal;
    bar.fillOrigin = Image::Left;
    bar.SetFillAmount(0);
    bar.SetColor({0.95f, 0.75f, 0.15f, 1});
    Text& downloadText =
        Label(scene, "Text", download.GetTransform(), {0.5f, 1}, {0, 0}, {600, 40}, "Updating the game data");
    auto& downloadDb = download.AddComponent<DownloadDb>();
    downloadDb.m_progress = &bar;
    downloadDb.m_progressText = &downloadText;
    // Inactive until Login_Response needs it, since its Start would begin a download. The
    // component can still be called meanwhile, as StartRoutine does with TryOwerrideDb.
    download.SetActive(false);

    SceneObject& wifi = Dialog(scene, "WifiErrorDlg", parent, "No internet connection");
    Button& retry = MakeButton(scene, "Retry", wifi.GetTransform(), "Retry");
    SceneObject& versionDlg =
        Dialog(scene, "VersionErrorDlg", parent, "A new version of the game is out. Please update.");
    Button& update = MakeButton(scene, "Update", versionDlg.GetTransform(), "Update");
    SceneObject& notice = Dialog(scene, "ServerWorksDlg", parent, "");
    // Looks up the label that Dialog made, so the name here must match the one used there.
    Text* noticeText = notice.GetTransform().Find("Text")->Object().GetComponent<Text>();
    Button& ok = MakeButton(scene, "Ok", notice.GetTransform(), "Ok");
    // Dialog leaves its panel active; the hiding is done here, once the contents are in place.
    for (SceneObject* dlg : {&wifi, &versionDlg, &notice}) dlg->SetActive(false);

    auto& screen = root.AddComponent<StartScreen>();
    screen.m_wifiErrorDlg = &wifi;
    screen.m_versionErrorDlg = &versionDlg;
    screen.m_serverWorksDlg = &notice;
    screen.m_serverWorksText = noticeText;
    screen.m_downloadDb = &downloadDb;
    screen.m_progress = &progress;
    screen.m_version = &version;
    screen.m_buildGuid = options.buildGuid;
    // Address and port go together: a port given without an address is ignored and both defaults
    // stay.
    if (!options.serverAddress.empty()) {
        screen.m_defaultServerAddress = options.serverAddress;
        screen.m_defaultServerPort = options.serverPort;
    }
    // May be null, in which case Login connects without a wait.
    screen.m_reconnect = options.reconnect;

    // The buttons' listeners live as long as their buttons, with the screen.
    SceneObject* notices = &notice;
    // The lambda refers to the screen component itself, not to the local name, so it still works
    // after this function returns. Detach gives up the handle that would otherwise end the
    // subscription.
    retry.onClick.AddListener([&screen] { screen.OnPressRefrash(); }).Detach();
    update.onClick.AddListener([&screen] { screen.OnPressUpdate(); }).Detach();
    ok.onClick.AddListener([notices] { notices->SetActive(false); }).Detach();
    return screen;
}

}  // namespace UI
