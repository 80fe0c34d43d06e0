#include "roboclient/shell/HeadlessClient.h"

#include <stdexcept>
#include <utility>

#include "app/entry/AppEntry.h"
#include "app/entry/ClientAudioOutput.h"
#include "app/entry/Connections.h"
#include "app/entry/ObbCheckAndDownload.h"
#include "client/PeerLog.h"
#include "engine/assets/AssetStore.h"
#include "engine/services/AppFolders.h"
#include "engine/services/AtomicFile.h"
#include "roboclient/shell/BattleComponents.h"
#include "roboclient/shell/ClientLinks.h"

using MMO::Client::Vantor::ClientContext;
using MMO::Client::Vantor::ERcConnectState;
using MMO::Client::Vantor::RcClient;
using MMO::Client::Vantor::ReconnectBackoff;
using Oradun::Engine::Services::ClientServices;

namespace {

// The start screen's first step: a fresh cache and peer, then the connect.
// Every lost or failed connection loads the scene again; the attempts back
// off while they keep failing.
class ConnectStandIn final : public Oradun::Engine::Component {
public:
    ConnectStandIn(ClientContext& client, std::string address, int port, ReconnectBackoff& backoff)
        : Component(0, Oradun::Engine::kPassNone),
          m_client(client),
          m_address(std::move(address)),
          m_port(port),
          m_backoff(backoff) {}
    void Start() override {
        auto& engine = m_client.Engine();
        const double wait = m_backoff.NextWait(engine.Clock().TimeDouble());
        if (wait <= 0) {
            Connect();
            return;
        }
        engine.Log().Log("ConnectToServer: next connection attempt in " + std::to_string(int(wait)) + " s");
        engine.Timers().Invoke(Owner(), "Connect", static_cast<float>(wait), [this] { Connect(); });
    }

private:
    void Connect() {
        ClientContext::Scope scope(m_client);
        auto& rc = RcClient::Instance();
        rc.Settings().ServerAddress = m_address;
        rc.Settings().ServerPort = m_port;
        rc.Init();
        m_connected = rc.OnChangeConnectState.AddListener([this](ERcConnectState state) {
            if (state == ERcConnectState::CONNECT)
                m_backoff.Connected(m_client.Engine().Clock().TimeDouble());
        });
        rc.Connect();
    }

    ClientContext& m_client;
    std::string m_address;
    int m_port;
    ReconnectBackoff& m_backoff;
    Oradun::Engine::Subscription m_connected;
};

}  // namespace

ClientServices::Config HeadlessClient::ServicesConfig(ClientContext& client, const Options& options) {
    ClientServices::Config config;
    config.context = &client.Engine();
    config.root = options.root;
    config.applicationVersion = options.applicationVersion;
    return config;
}

HeadlessClient::HeadlessClient(Options options)
    : m_options(std::move(options)),
      m_client(m_options.engine),
      m_services(ClientServices::Install(ServicesConfig(m_client, m_options))),
      m_scope(m_client),
      m_scene(m_client.Engine().Module<Oradun::Engine::Scene>()) {
    RegisterBattleComponents(m_scene.Types());
    // The entry object's music and clicks, muted by the sound option.
    InstallClientAudio(m_services, OpenAudioBackendOrSilence(m_options.audioBackend
                                                                 ? m_options.audioBackend
                                                                 : AudioBackendOpener(OpenDeviceAudioBackend),
                                                             m_client.Engine().Log()));
    if (!m_options.contentRoot.empty()) {
        m_client.Engine().Module<Oradun::Engine::AssetStore>().SetContentRoot(m_options.contentRoot);
        LoadGeneratedCatalogue(m_client.Engine());
    }
    ClientLinks::Install(m_client, m_services);
    m_services.Get<AppLinks>().ipLocationUrl = m_options.ipLocationUrl;
    if (m_options.peerFactory) {
        auto& rc = RcClient::Instance();
        rc.SetPeerFactory(m_options.peerFactory);
        rc.Init();
    }

    const int boot = m_scene.AddScene("Boot", [this](Oradun::Engine::Scene& scene) {
        scene.CreateObject("AppEntry").AddComponent<AppEntry>(m_services);
        scene.CreateObject("ObbCheckAndDownload").AddComponent<ObbCheckAndDownload>(m_services);
    });
    if (boot != AppEntry::kBootSceneIndex)
        throw std::logic_error("HeadlessClient: the scene has scenes already");
    auto startScreen = [this](Oradun::Engine::Scene& scene) {
        if (m_options.serverAddress.empty())
            m_client.Engine().Log().Log("ConnectToServer: the start screen comes with the screens");
        else
            scene.CreateObject("ConnectToServer")
                .AddComponent<ConnectStandIn>(m_client, m_options.serverAddress, m_options.serverPort,
                                              m_reconnect);
    };
    m_scene.AddScene("ConnectToServer", startScreen);
    m_scene.AddScene("Start", startScreen);
}

HeadlessClient::~HeadlessClient() = default;

void HeadlessClient::Boot() {
    m_scene.LoadScene(AppEntry::kBootSceneIndex);
}

bool HeadlessClient::Finish() {
    auto& log = m_client.Engine().Log();
    // The last "N similar lines suppressed" belong in the saved log.
    MMO::Client::Vantor::PeerLog::FlushAllOf(m_client.Engine());
    m_services.Settings().Save();
    const auto path = m_services.Folders().state / "roboclient.log";
    std::string error;
    if (Oradun::Engine::Services::EnsurePrivateFolder(m_services.Folders().state) &&
        Oradun::Engine::Services::WriteFileAtomic(path, AppEntry::Log(), {}, error))
        return true;
    log.LogError("roboclient: cannot write " + path.string() + ": " + error);
    return false;
}
