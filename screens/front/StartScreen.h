#pragma once
// The start scene's one screen: from application start to the hangar. It
// waits for the internet, refreshes the remote settings (at most 3 s),
// applies the protocol gate and the stored database override, finds the
// reception and stats servers of this app version, connects, logs in with
// the device's access token and loads the hangar. A failure reloads the
// start scene after a few seconds, shows the version dialog, or starts the
// database download when the server asks for newer tables.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/ERcConnectState.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"
#include "model/operations/EOpRet.h"

namespace Oradun::Engine {
class Scene;
class SceneObject;
class Text;
}  // namespace Oradun::Engine

namespace Oradun::Engine::Services {
class ClientServices;
}

namespace MMO::Common {
class IOperationHandler;
}

namespace MMO::Client::Vantor {
class ReconnectBackoff;
class StatsServer;
}  // namespace MMO::Client::Vantor

namespace UI {

class DownloadDb;

class StartScreen : public Oradun::Engine::Component {
public:
    // [Units: s]
    static constexpr float kBeginWaitSeconds = 0.3f;
    static constexpr float kRemoteSettingsWaitSeconds = 3.0f;
    static constexpr float kRemoteSettingsPollSeconds = 0.1f;
    static constexpr float kRefreshDelaySeconds = 3.0f;
    static constexpr float kLoginFailedRestartSeconds = 2.0f;
    // A server notice of this many characters or fewer is not shown.
    static constexpr std::size_t kMessageHiddenUpTo = 2;

    static constexpr const char* kGateKeyPrefix = "Protocol_";
    static constexpr const char* kServerKey = "Server_v";
    static constexpr const char* kServerPortKey = "ServerPort_v";
    static constexpr const char* kStatsServerKey = "StatServer_v";
    static constexpr const char* kStatsServerPortKey = "StatServerPort_v";
    static constexpr const char* kMessageKey = "Message";
    static constexpr const char* kUpdateLinkKey = "UpdateLink";
    static constexpr const char* kFirstConnectKey = "first_connect";
    static constexpr const char* kFirstLoginKey = "first_login";
    static constexpr const char* kHangarScene = "DodeZivad";
    static constexpr const char* kStartScene = "Start";
    // The built-in reception (and stats) server, for a version without its
    // remote keys.
    static constexpr const char* kBuiltInServerAddress = "127.0.0.1";
    static constexpr int32_t kDefaultServerPort = 5161;
    static constexpr int32_t kDefaultStatsServerPort = 5163;

    StartScreen();
    ~StartScreen() override;

    // Set on the scene object.
    Oradun::Engine::SceneObject* m_wifiErrorDlg = nullptr;
    Oradun::Engine::SceneObject* m_versionErrorDlg = nullptr;
    Oradun::Engine::SceneObject* m_serverWorksDlg = nullptr;
    Oradun::Engine::Text* m_serverWorksText = nullptr;
    DownloadDb* m_downloadDb = nullptr;  // its object inactive until a download is needed
    Oradun::Engine::Text* m_progress = nullptr;
    Oradun::Engine::Text* m_version = nullptr;
    // The build's id, shown after the version.
    std::string m_buildGuid;
    // The defaults of the per-version server keys (the built-in ones unless
    // the scene says otherwise).
    std::string m_defaultServerAddress = kBuiltInServerAddress;
    int32_t m_defaultServerPort = kDefaultServerPort;
    int32_t m_defaultStatsServerPort = kDefaultStatsServerPort;
    // Spaces the connection attempts of a server that keeps failing; it
    // outlives the scene (none: no back-off).
    MMO::Client::Vantor::ReconnectBackoff* m_reconnect = nullptr;

    void Login();
    void RcClient_OnChangeConnectState(MMO::Client::Vantor::ERcConnectState state);
    void Login_Response(const std::shared_ptr<MMO::Common::IOperationHandler>& handler,
                        MMO::Common::EOpRet retCode);
    void LoadAngar();
    void RestartScene();
    // Restarts the scene after kRefreshDelaySeconds.
    void OnPressRefrash();
    void OnPressUpdate();
    void CheckRouter();
    void CheckMessage();

    // The start routine has run to its end (not stopped at the gate).
    bool RoutineEnded() const { return m_routineEnded; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Oradun::Engine::Routine StartRoutine();
    void SendLogin();
    void Connect();
    void ForceRemoteUpdate();
    std::string AppVersion() const;
    std::string ReachabilityName() const;
    bool Reachable() const;

    float startWaitTime = 0.0f;
    bool m_routineEnded = false;
    Oradun::Engine::Subscription m_connectState;
};

// The objects of the start scene: a canvas with the version and status
// texts, the three dialogs (hidden), the download view (inactive) and the
// start screen wired to them. The dialogs' buttons: "Retry" of the
// no-internet dialog restarts, "Update" of the version dialog opens the
// update link, "Ok" of the notice closes it.
struct StartSceneOptions {
    std::string buildGuid;
    // Empty: the built-in server.
    std::string serverAddress;
    int32_t serverPort = StartScreen::kDefaultServerPort;
    MMO::Client::Vantor::ReconnectBackoff* reconnect = nullptr;
};
StartScreen& BuildStartScene(Oradun::Engine::Scene& scene, const StartSceneOptions& options);

// The stats connection the start screen makes; it outlives the start scene
// (the hangar's screens use it). A module of the client's services.
class StartStatsHolder {
public:
    explicit StartStatsHolder(Oradun::Engine::Services::ClientServices&);
    ~StartStatsHolder();
    std::unique_ptr<MMO::Client::Vantor::StatsServer> stats;
};

}  // namespace UI
