/*
 * Boots the client and keeps its network connections running. Start turns away a second entry,
 * hooks pause and quit, and calls RunStartUp, whose numbered steps run in a fixed order; an
 * exception there schedules a reload of the boot scene. A successful entry publishes itself in
 * AppEntryState and survives scene loads. From then on timers pump the connections, which are
 * fetched through the AppLinks callbacks at each use, and a long pause drops the game and
 * reception connections and restarts the scene.
 */
#include "app/entry/AppEntry.h"

#include <exception>
#include <memory>
#include <mutex>

#include "app/achievements/Manager.h"
#include "app/ads/AdsManager.h"
#include "app/analytics/AnalyticsManager.h"
#include "app/entry/Connections.h"
#include "app/entry/NetLoger.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/ClientAudio.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/ClientServices.h"
#include "model/net/NetCore.h"

using Oradun::Engine::NextFrame;
using Oradun::Engine::Routine;
using Oradun::Engine::Services::ClientServices;

namespace {

// The network library's settings are process-wide and stored once; a
// start-up that runs again after a failure finds them stored.
void InitNetLibraryOnce(bool supportIpv6) {
    // The first successful call decides supportIpv6 for the whole process. If the initialisation
    // throws, call_once does not count it as done, and the next start-up tries again.
    static std::once_flag once;
    std::call_once(once, [supportIpv6] {
        MMO::Network::NetConfig config;
        config.m_isVantorClient = true;
        config.m_logger = std::make_shared<VantorNetLogger>();
        config.m_supportIpV6 = supportIpv6;
        MMO::Network::NetCore::InitLibriry(std::move(config));
    });
}

}  // namespace

AppLinks& AppLinks::Instance() {
    return ClientServices::Current().Get<AppLinks>();
}

AppEntryState::AppEntryState(ClientServices& services) : m_restartOwner(services.Context()) {}

// No per-frame hook: the pumps are timed calls.
AppEntry::AppEntry(ClientServices& services)
    : Component(0, Oradun::Engine::kPassNone), m_services(services) {}

AppEntry::~AppEntry() {
    // The sources go before the audio system they play on.
    m_music.reset();
    m_click.reset();
}

// Neither creates the state nor needs the current services, so it returns null where Instance
// would ask for the module.
AppEntry* AppEntry::Find(Oradun::Engine::EngineContext& ctx) {
    auto* state = ctx.FindModule<AppEntryState>();
    return state ? state->s_appEntry : nullptr;
}

// Makes both sources on first use. Without an audio system it returns false and the next call
// tries again; m_music stands for the pair, as both are made together.
bool AppEntry::Sources() {
    if (m_music) return true;
    m_audio = Oradun::Engine::FindClientAudio(m_services.Context());
    if (!m_audio) return false;
    m_music = std::make_unique<Oradun::Engine::AudioSource>(*m_audio);
    m_music->SetLoop(true);
    m_music->SetClip(m_musicClip);
    m_click = std::make_unique<Oradun::Engine::AudioSource>(*m_audio);
    m_click->SetClip(m_clickClip);
    return true;
}

bool AppEntry::EnableSound() const {
    return m_music && m_music->isPlaying();
}

void AppEntry::SetEnableSound(bool on) {
    if (!Sources()) return;
    // The clip may have been replaced since the source was made, so it is compared at each use.
    if (m_music->clip() != m_musicClip) m_music->SetClip(m_musicClip);
    if (!on)
        m_music->Stop();
    else if (!m_music->isPlaying())
        m_music->Play();
}

void AppEntry::PlayClickSound() {
    if (!Sources()) return;
    // The mute state is looked up per click, so a change takes effect on the next one.
    if (auto* audio = m_services.Context().FindModule<Oradun::Engine::ClientAudio>(); audio && audio->Muted())
        return;
    if (m_click->clip() != m_clickClip) m_click->SetClip(m_clickClip);
    m_click->Play();
}

// Clears the shared pointer only when it names this object. An entry turned away by Start is
// destroyed too, and must not unpublish the live one.
void AppEntry::OnDestroy() {
    // Looked up, not made: the services may have ended before the scene.
    if (auto* state = Object().GetScene().Context().FindModule<AppEntryState>())
        if (state->s_appEntry == this) state->s_appEntry = nullptr;
}

Oradun::Engine::Scene& AppEntry::TheScene() const {
    return Object().GetScene();
}

AppEntry* AppEntry::Instance() {
    return ClientServices::Current().Get<AppEntryState>().s_appEntry;
}

std::string AppEntry::Version() {
    AppEntry* live = Instance();
    return live ? live->m_version : std::string();
}

std::string AppEntry::Log() {
    return ClientServices::Current().Get<AppEntryState>().m_log.Text();
}

void AppEntry::DestroySceneObject(Oradun::Engine::SceneObject& obj, float delay) {
    obj.GetScene().Destroy(obj.Handle(), delay);
}

void AppEntry::RestartScene() {
    TheScene().LoadScene(kBootSceneIndex);
}

void AppEntry::Step(int step) {
    // The hook runs inside RunStartUp's steps, so an exception from it is handled like a failure
    // of the step itself.
    if (const auto& hook = m_services.Get<AppLinks>().beforeStep) hook(step);
}

void AppEntry::Start() {
    auto& state = m_services.Get<AppEntryState>();
    // Loading the boot scene again brings a new entry while the kept one is still published. The
    // newcomer leaves before it adds any hook or timer.
    if (state.s_appEntry) {
        Object().SetActive(false);
        TheScene().Destroy(Object());
        return;
    }
    auto& ctx = m_services.Context();
    m_pauseHook = ctx.Loop().onApplicationPause.AddListener([this](bool paused) { OnPause(paused); });
    m_quitHook = ctx.Loop().onApplicationQuit.AddListener([this] { OnQuit(); });
    try {
        RunStartUp();
    } catch (const std::exception& e) {
        auto& log = ctx.Log();
        log.LogException(e, "AppEntry.Start");
        m_services.Get<AnalyticsManager>().OnCustomEvent("app_entry_failed");
        log.Log("Restart scene...");
        // Ends this attempt's log collection; the next attempt subscribes again, so messages are
        // not stored twice.
        m_logHook.Reset();
        // Owned by the client's entry state, not this object: the boot scene
        // may be left before the 3 s are up, and the restart must still come.
        ctx.Timers().Invoke(state.m_restartOwner, "RestartScene", kRestartDelay,
                            [&scene = TheScene()] { scene.LoadScene(kBootSceneIndex); });
    }
}

void AppEntry::RunStartUp() {
    auto& ctx = m_services.Context();
    auto& state = m_services.Get<AppEntryState>();
    auto& links = m_services.Get<AppLinks>();
    auto& analytics = m_services.Get<AnalyticsManager>();

    Step(2);
    // Hooked before the other steps so that their messages are kept. The lambda holds the entry
    // state, where the text outlives this object.
    m_logHook = ctx.Log().logMessageReceived.AddListener(
        [&ctx, &state](const std::string& message, const std::string& stack, Oradun::Engine::ELogType level) {
            state.m_log.Append(ctx.Clock().Time(), level, message, stack);
        });
    Step(3);
    ctx.Log().Log(m_services.System().applicationId + " V:" + m_services.System().applicationVersion);
    Step(4);
    analytics.Setup();
    analytics.OnCustomEvent("app_entry_begin");
    Step(5);
    if (links.registerProfilingHooks) links.registerProfilingHooks();
    Step(6);
    if (links.createGame) links.createGame();
    Step(7);
    NetLoger::Install();
    Step(8);
    InitNetLibraryOnce(m_services.System().supportsIpv6);
    Step(9);
    // The pumps may start before any connection exists, because they skip missing callbacks and
    // null connections.
    ctx.Timers().InvokeRepeating(Owner(), "RcNetUpdate", kRcPumpPeriod, kRcPumpPeriod,
                                 [this] { RcNetUpdate(); });
    ctx.Timers().InvokeRepeating(Owner(), "NetUpdate", kNetPumpPeriod, kNetPumpPeriod,
                                 [this] { NetUpdate(); });
    Step(10);
    m_services.Get<AdsManager>().Init();
    Step(11);
    auto& settings = m_services.Settings();
    // Saved right away, so a failure in a later step and the restart after it do not report a
    // second first start.
    if (settings.GetInt("first_start", 0) == 0) {
        analytics.OnFirstStart();
        settings.SetInt("first_start", 1);
        settings.Save();
    }
    Step(12);
    m_services.Get<Manager>().Init();
    Step(13);
    // Published only after the steps above have passed. Done earlier, a failed attempt could leave
    // the pointer set, and the entry of the reloaded boot scene would take itself for a duplicate
    // and leave.
    state.s_appEntry = this;
    TheScene().DontDestroyOnLoad(Object());
    Step(14);
    // Start-up does not wait for the answer; until it arrives m_ipLocation keeps its initial
    // value.
    ctx.Routines().Start(Owner(), CountryLookup(), "CountryLookup");
    Step(15);
    ctx.Log().Log("AppEntry init success...");
    analytics.OnCustomEvent("app_entry_success");
}

void AppEntry::RcNetUpdate() {
    auto& links = m_services.Get<AppLinks>();
    // Asked for at each tick instead of being stored, so a connection that was replaced or closed
    // is picked up without a stale pointer.
    if (links.reception)
        if (IReceptionConnection* rc = links.reception()) rc->OnUpdate();
    if (links.stats)
        if (IStatsConnection* stats = links.stats()) stats->OnUpdate();
}

void AppEntry::NetUpdate() {
    auto& links = m_services.Get<AppLinks>();
    if (links.game)
        if (IGameConnection* game = links.game()) game->OnUpdate();
}

void AppEntry::OnPause(bool paused) {
    const float now = m_services.Context().Clock().RealTimeSinceStartup();
    if (paused) {
        m_pauseStartTime = now;
        return;
    }
    m_pauseEndTime = now;
    // A pause of exactly kMaxPause still resumes normally; only a longer one restarts.
    if (!(m_pauseEndTime - m_pauseStartTime > kMaxPause)) return;
    RestartScene();
    auto& links = m_services.Get<AppLinks>();
    if (links.game)
        if (IGameConnection* game = links.game()) game->Disconnect();
    if (links.reception)
        if (IReceptionConnection* rc = links.reception()) rc->Disconnect();
}

void AppEntry::OnQuit() {
    auto& links = m_services.Get<AppLinks>();
    // Only connections that exist at this moment are told.
    if (links.reception)
        if (IReceptionConnection* rc = links.reception()) rc->OnApplicationQuit();
    if (links.game)
        if (IGameConnection* game = links.game()) game->OnApplicationQuit();
}

Routine AppEntry::CountryLookup() {
    // Puts the rest into a later frame, outside the try block in Start, so a lookup error cannot
    // trigger the restart.
    co_await NextFrame{};
    auto& log = m_services.Context().Log();
    const auto& fixed = m_services.Get<AppLinks>().ipLocationUrl;
    // A URL set in AppLinks wins; otherwise the remote setting is used, with the built-in default
    // when that has no value.
    const std::string url =
        fixed.empty() ? m_services.Remote().GetString(kIpLocationUrlKey, kDefaultIpLocationUrl) : fixed;
    Oradun::Engine::Services::HttpOptions options;
    options.maxBodyBytes = IpLocation::kMaxBodyBytes;
    auto request = m_services.Http().Get(url, options);
    co_await Oradun::Engine::Services::WaitForRequest(request);
    // A failed request leaves m_ipLocation untouched, unlike an unreadable body, which stores
    // kUnknown in both fields below.
    if (!request->Succeeded()) {
        log.Log("Location: unknown");
        co_return;
    }
    IpLocation location;
    try {
        location = IpLocation::Parse(request->Body());
    } catch (const std::exception& e) {
        log.LogError(e.what());
        location.countryCode = IpLocation::kUnknown;
        location.city = IpLocation::kUnknown;
    }
    m_ipLocation = location;
    // Either field may be absent even after a successful parse, and is then logged as empty.
    log.Log("Location:" + m_ipLocation.countryCode.value_or("") + " / " + m_ipLocation.city.value_or(""));
}
