#pragma once
// The platform services of one running client: its folders, stored
// settings, protected storage, remote settings, HTTP, system information and
// the quality and audio outputs the options drive. They are a module of the
// client's engine context (Install): they report to its log, HTTP is pumped
// by its frame loop, and Current() is the services of the context whose
// frame is running. Get<T> is the context's module table too, for upper
// layers' per-client state made from the services, so that two clients in
// one process share nothing.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/EngineContext.h"
#include "engine/core/Event.h"
#include "engine/services/AppFolders.h"
#include "engine/services/AudioListener.h"
#include "engine/services/HttpClient.h"
#include "engine/services/ProtectedStorage.h"
#include "engine/services/QualitySettings.h"
#include "engine/services/RemoteSettings.h"
#include "engine/services/ServiceLog.h"
#include "engine/services/SettingsStore.h"
#include "engine/services/SystemInfo.h"

namespace Oradun::Engine::Services {

class ClientServices {
public:
    struct Config {
        // The client's engine context; it must outlive the services.
        EngineContext* context = nullptr;
        // One folder for config, data and state (--root, tests); the XDG
        // folders when absent.
        std::optional<std::filesystem::path> root;
        std::string applicationId = "roboclient";
        std::string applicationVersion;
    };

    // Makes the services of config.context, owned by that context (a module
    // of it, destroyed with it after everything Get<T> made). A second one
    // for the same context throws std::logic_error, as does a missing context.
    static ClientServices& Install(Config config);

    // Only through Install.
    class Key {
        friend class ClientServices;
        Key() = default;
    };
    ClientServices(Key, Config config);
    ~ClientServices();
    ClientServices(const ClientServices&) = delete;
    ClientServices& operator=(const ClientServices&) = delete;

    EngineContext& Context() { return m_context; }
    const AppFolders& Folders() const { return m_folders; }
    // Writes to the context's log.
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

    // The per-client T of an upper layer: the context's module T, made on
    // first use as T(ClientServices&); destroyed before the services (the
    // context's modules go newest first).
    template <class T>
    T& Get() {
        if (T* found = m_context.FindModule<T>()) return *found;
        return m_context.Emplace<T>(*this);
    }

    // The services' per-frame work (HTTP transfers); the frame loop runs it
    // in its LoaderCompletions phase, before updates and routines.
    void Poll() { m_http->Poll(); }

    // The services of the current engine context; throws std::logic_error
    // when no context is current or it has none.
    static ClientServices& Current();
    static ClientServices* TryCurrent();

    // Makes the services' context current for its lifetime (outside its
    // frames: tests, start-up), restoring the one before.
    class Scope {
    public:
        explicit Scope(ClientServices& services) : m_scope(services.Context()) {}

    private:
        CurrentContextScope m_scope;
    };

private:
    EngineContext& m_context;
    AppFolders m_folders;
    LogSink m_log;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ProtectedStorage> m_protected;
    RemoteSettings m_remote;
    std::unique_ptr<HttpClient> m_http;
    SystemInfo m_system;
    std::shared_ptr<IQualitySettings> m_quality = std::make_shared<RecordingQualitySettings>();
    std::shared_ptr<IAudioListener> m_audio = std::make_shared<RecordingAudioListener>();
    Subscription m_pump;  // last: removed first, before what it pumps goes
};

}  // namespace Oradun::Engine::Services
