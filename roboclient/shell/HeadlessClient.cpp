/*
 * Assembles a client from its parts and leaves the engine's loop to the caller. The constructor
 * does nearly all the work: it installs the services, registers component types, loads the
 * catalogue, links the connections, chooses the peer and adds the scenes, which are only built
 * when they are loaded. Boot then loads the first scene, the caller runs frames, and Finish saves
 * the settings and the log. The parts share one client context, which stays current from
 * construction to destruction.
 */
#include "roboclient/shell/HeadlessClient.h"

#include <stdexcept>
#include <utility>

#include "app/entry/AppEntry.h"
#include "app/entry/ClientAudioOutput.h"
#include "app/entry/Connections.h"
#include "app/entry/ObbCheckAndDownload.h"
#include "client/PeerLog.h"
#include "client/reception/PeerLocalServer.h"
#include "engine/assets/AssetStore.h"
#include "engine/services/AppFolders.h"
#include "engine/services/AtomicFile.h"
#include "roboclient/shell/BattleComponents.h"
#include "roboclient/shell/ClientLinks.h"
#include "screens/front/StartScreen.h"

using MMO::Client::Vantor::ClientContext;
using MMO::Client::Vantor::RcClient;
using Oradun::Engine::Services::ClientServices;

namespace {

// The hangar's place until the hangar screens come: the login ends here.
class HangarStandIn final : public Oradun::Engine::Component {
public:
    // Asks for no update pass, as all it does happens in Start.
    HangarStandIn() : Component(0, Oradun::Engine::kPassNone) {}
    void Start() override {
        GetScene().Context().Log().Log("Hangar: the hangar comes with the hangar screens");
    }
};

// Compares text only and resolves no names. rfind with position 0 can match only at the very
// start, so it is a prefix test: "127." further inside an address does not count.
bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

}  // namespace

// Static because it runs in the constructor's initialiser list, before the object is complete; it
// uses only the two members handed to it, which are made by then.
ClientServices::Config HeadlessClient::ServicesConfig(ClientContext& client, const Options& options) {
    ClientServices::Config config;
    config.context = &client.Engine();
    config.root = options.root;
    config.applicationVersion = options.applicationVersion;
    return config;
}

// Members are made in the order the header declares them, and each step needs the ones before: the
// options feed the client, the client the services. After the move only m_options may be read, not
// the options parameter.
HeadlessClient::HeadlessClient(Options options)
    : m_options(std::move(options)),
      m_client(m_options.engine),
      m_services(ClientServices::Install(ServicesConfig(m_client, m_options))),
      m_scope(m_client),
      m_scene(m_client.Engine().Module<Oradun::Engine::Scene>()) {
    // Has to precede the catalogue and every scene, since templates name these types when they are
    // read.
    RegisterBattleComponents(m_scene.Types());
    // The entry object's music and clicks, muted by the sound option.
    InstallClientAudio(m_services, OpenAudioBackendOrSilence(m_options.audioBackend
                                                                 ? m_options.audioBackend
                                                                 : AudioBackendOpener(OpenDeviceAudioBackend),
                                                             m_client.Engine().Log()));
    if (!m_options.contentRoot.empty()) {
        // The root must be set first, as the catalogue files are loaded through this store. If
        // loading fails the errors are logged and the client starts all the same.
        m_client.Engine().Module<Oradun::Engine::AssetStore>().SetContentRoot(m_options.contentRoot);
        LoadGeneratedCatalogue(m_client.Engine());
    }
    ClientLinks::Install(m_client, m_services);
    m_services.Get<AppLinks>().ipLocationUrl = m_options.ipLocationUrl;
    // The given function wins, then the local cases. For a server on another machine nothing is
    // set, and the system's own check stays in force.
    if (m_options.internetReachability)
        m_services.System().internetReachability = m_options.internetReachability;
    else if (m_options.serverAddress.empty() || IsLoopback(m_options.serverAddress))
        // The local peer, or a server on this machine, needs no network.
        m_services.System().internetReachability = [] {
            return Oradun::Engine::Services::ENetworkReachability::ReachableViaLocalAreaNetwork;
        };
    // Instance() finds this client because m_scope has already made it current. Given a server
    // address and no factory, neither branch below runs, and the address reaches the start screen
    // through its scene options.
    auto& rc = RcClient::Instance();
    if (m_options.peerFactory) {
        rc.SetPeerFactory(m_options.peerFactory);
        rc.Init();
    } else if (m_options.serverAddress.empty()) {
        // The in-process local peer keeps its balances in the stored settings.
        auto* store = &m_services.Settings();
        // The lambda keeps a bare pointer to the settings, so the peers it makes must not be used
        // after the services have ended.
        rc.SetPeerFactory([store](MMO::Network::IClietNetworkListener* l) {
            return std::make_unique<MMO::Client::Vantor::PeerLocalServer>(l, true, store);
        });
        rc.Init();
    }

    // Has to be the first scene added: Boot loads it by index, and the check below refuses a scene
    // module that already holds others.
    const int boot = m_scene.AddScene("Boot", [this](Oradun::Engine::Scene& scene) {
        scene.CreateObject("AppEntry").AddComponent<AppEntry>(m_services);
        scene.CreateObject("ObbCheckAndDownload").AddComponent<ObbCheckAndDownload>(m_services);
    });
    if (boot != AppEntry::kBootSceneIndex)
        throw std::logic_error("HeadlessClient: the scene has scenes already");
    // One builder serves both scene names. It runs at each load and reads m_options then. The
    // pointer to m_reconnect lets the growing delay between attempts carry over from one start
    // screen to the next.
    auto startScreen = [this](Oradun::Engine::Scene& scene) {
        UI::StartSceneOptions start;
        start.buildGuid = m_options.buildGuid;
        start.serverAddress = m_options.serverAddress;
        start.serverPort = m_options.serverPort;
        start.reconnect = &m_reconnect;
        UI::BuildStartScene(scene, start);
    };
    m_scene.AddScene("ConnectToServer", startScreen);
    m_scene.AddScene("Start", startScreen);
    m_scene.AddScene(UI::StartScreen::kHangarScene, [](Oradun::Engine::Scene& scene) {
        scene.CreateObject("AngarRoot").AddComponent<HangarStandIn>();
    });
}

// Members end in reverse order: the scope first, then the client with its engine. The services and
// the scene are references to modules of that engine, so nothing is released for them here.
HeadlessClient::~HeadlessClient() = default;

void HeadlessClient::Boot() {
    m_scene.LoadScene(AppEntry::kBootSceneIndex);
}

bool HeadlessClient::Finish() {
    // Order matters below: the suppressed-line counts are flushed before the captured log is
    // written. An error logged at the end comes after that attempt, so it is not in the file.
    auto& log = m_client.Engine().Log();
    // The last "N similar lines suppressed" belong in the saved log.
    MMO::Client::Vantor::PeerLog::FlushAllOf(m_client.Engine());
    m_services.Settings().Save();
    const auto path = m_services.Folders().state / "roboclient.log";
    std::string error;
    // The log is written only once the state folder is ensured; a failure of either step leads to
    // the logged error and false. The result speaks for the log file alone, not for the settings
    // saved above.
    if (Oradun::Engine::Services::EnsurePrivateFolder(m_services.Folders().state) &&
        Oradun::Engine::Services::WriteFileAtomic(path, AppEntry::Log(), {}, error))
        return true;
    log.LogError("roboclient: cannot write " + path.string() + ": " + error);
    return false;
}
