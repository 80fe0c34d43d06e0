#pragma once
// The boot object: a component of the boot scene's object "AppEntry" on the
// engine's scene module. It starts the client once per process in a fixed
// order, keeps its object across scene loads, pumps the server connections
// from two repeating timed calls (it is their owner: they schedule no pump
// of their own), captures the log, and handles pause, resume and quit. A
// later copy (every pass through the boot scene brings one) destroys itself
// at start.
#include <memory>
#include <string>

#include "app/entry/CapturedLog.h"
#include "app/entry/IpLocation.h"
#include "engine/core/Event.h"
#include "engine/core/OwnerToken.h"
#include "engine/core/Routine.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class AudioClip;
class AudioSource;
class AudioSystem;
class EngineContext;
class Scene;
class SceneObject;
}  // namespace Oradun::Engine

namespace Oradun::Engine::Services {
class ClientServices;
}

class AppEntry : public Oradun::Engine::Component {
public:
    // The boot scene's build index on the scene module.
    static constexpr int kBootSceneIndex = 0;
    static constexpr float kRcPumpPeriod = 0.25f;   // [Units: s]
    static constexpr float kNetPumpPeriod = 0.03f;  // [Units: s]
    static constexpr float kRestartDelay = 3.0f;    // [Units: s]
    // A longer pause reloads the boot scene and drops the connections.
    static constexpr float kMaxPause = 35.0f;  // [Units: s of real time]
    static constexpr const char* kIpLocationUrlKey = "IpLocationUrl";
    static constexpr const char* kDefaultIpLocationUrl = "http://ip-api.com/json/?fields=countryCode,city";

    explicit AppEntry(Oradun::Engine::Services::ClientServices& services);
    ~AppEntry() override;

    void Start() override;
    void OnDestroy() override;

    // The live entry object of the running client, or null.
    static AppEntry* Instance();
    // The live entry object of ctx's client, or null.
    static AppEntry* Find(Oradun::Engine::EngineContext& ctx);
    static std::string Version();
    // The captured log text of the running client.
    static std::string Log();
    static std::string DeviceInfo() { return {}; }

    const IpLocation& GetIpLocation() const { return m_ipLocation; }
    void SetIpLocation(IpLocation location) { m_ipLocation = std::move(location); }

    // The background music (looped) and the shared button click, scene
    // content; they play through the client's audio (ClientAudio; without
    // one the entry object is silent).
    std::shared_ptr<Oradun::Engine::AudioClip> m_musicClip;
    std::shared_ptr<Oradun::Engine::AudioClip> m_clickClip;
    // Get: the music is playing. Set false stops it; true starts it unless
    // it plays (while muted it starts held, and is heard once unmuted).
    bool EnableSound() const;
    void SetEnableSound(bool on);
    // The click from its start. Nothing while the sound option mutes the
    // client: a click held by the paused listener would sound late.
    void PlayClickSound();

    // Destroys obj after delay game seconds of the current client's scene.
    static void DestroySceneObject(Oradun::Engine::SceneObject& obj, float delay);
    void RestartScene();
    void RcNetUpdate();
    void NetUpdate();

    std::string m_version = "1.0.0";
    float PauseStartTime() const { return m_pauseStartTime; }
    float PauseEndTime() const { return m_pauseEndTime; }
    bool LogHooked() const { return m_logHook.Active(); }

private:
    void Step(int step);
    void RunStartUp();
    void OnPause(bool paused);
    void OnQuit();
    Oradun::Engine::Routine CountryLookup();
    Oradun::Engine::Scene& TheScene() const;
    // Makes the two sources on first use; false without client audio.
    bool Sources();

    Oradun::Engine::Services::ClientServices& m_services;
    IpLocation m_ipLocation;
    std::shared_ptr<Oradun::Engine::AudioSystem> m_audio;  // outlives the sources
    std::unique_ptr<Oradun::Engine::AudioSource> m_music;
    std::unique_ptr<Oradun::Engine::AudioSource> m_click;
    float m_pauseStartTime = 0;
    float m_pauseEndTime = 0;
    Oradun::Engine::Subscription m_logHook;
    Oradun::Engine::Subscription m_pauseHook;
    Oradun::Engine::Subscription m_quitHook;
};

// What outlives every entry object of one client: the live one, the
// captured log, and the owner of the restart after a failed start-up (it
// must come even when the boot scene is left before it is due).
class AppEntryState {
public:
    explicit AppEntryState(Oradun::Engine::Services::ClientServices& services);
    AppEntry* s_appEntry = nullptr;
    CapturedLog m_log;
    Oradun::Engine::OwnerToken m_restartOwner;
};
