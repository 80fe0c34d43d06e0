#pragma once
// The platform services of one running client: its folders, stored
// settings, protected storage, remote settings, HTTP, system information and
// the quality and audio outputs the options drive. Upper layers keep their
// own per-client state here too (Get<T>), so that two clients in one
// process share nothing. Current() is the client whose frame is running.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/services/AppFolders.h"
#include "engine/services/AudioListener.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/QualitySettings.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/SystemInfo.h"

namespace Engine::Services {

class ClientServices {
public:
    struct Config {
        // One folder for config, data and state (--root, tests); the XDG
        // folders when absent.
        std::optional<std::filesystem::path> root;
        std::string applicationId = "roboclient";
        std::string applicationVersion;
        LogSink log;
    };

    explicit ClientServices(Config config);
    ~ClientServices();
    ClientServices(const ClientServices&) = delete;
    ClientServices& operator=(const ClientServices&) = delete;

    const AppFolders& Folders() const { return m_folders; }
    const LogSink& Log() const { return m_log; }
    SettingsStore& Settings() { return *m_settings; }
    ProtectedStorage& Protected() { return *m_protected; }
    RemoteSettings& Remote() { return m_remote; }
    HttpClient& Http() { return *m_http; }
    SystemInfo& System() { return m_system; }

    IQualitySettings& Quality() { return *m_quality; }
    IAudioListener& Audio() { return *m_audio; }
    // The renderer and the audio module install theirs; recording forms
    // serve until then.
    void SetQuality(std::shared_ptr<IQualitySettings> quality) { m_quality = std::move(quality); }
    void SetAudio(std::shared_ptr<IAudioListener> audio) { m_audio = std::move(audio); }

    // The per-client T of an upper layer, made on first use as
    // T(ClientServices&); destroyed before the services, newest first.
    template <class T>
    T& Get() {
        for (auto& [type, p] : m_slots)
            if (type == typeid(T)) return *static_cast<T*>(p.get());
        auto p = std::make_shared<T>(*this);
        T& ref = *p;
        m_slots.emplace_back(typeid(T), std::move(p));
        return ref;
    }

    // One step of the services' per-frame work (HTTP transfers).
    void Poll() { m_http->Poll(); }

    // The running client; throws std::logic_error when none is.
    static ClientServices& Current();
    static ClientServices* TryCurrent();

    // Makes services current for its lifetime, restoring the one before.
    class Scope {
    public:
        explicit Scope(ClientServices& services);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ClientServices* m_previous;
    };

private:
    AppFolders m_folders;
    LogSink m_log;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ProtectedStorage> m_protected;
    RemoteSettings m_remote;
    std::unique_ptr<HttpClient> m_http;
    SystemInfo m_system;
    std::shared_ptr<IQualitySettings> m_quality = std::make_shared<RecordingQualitySettings>();
    std::shared_ptr<IAudioListener> m_audio = std::make_shared<RecordingAudioListener>();
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_slots;
};

}  // namespace Engine::Services
