/*
 * Builds one client's platform services as a module of its engine context and finds them again
 * through whichever context is current. They share a log sink that forwards to the context's log,
 * and a frame-loop hook drives the HTTP transfers.
 */
#include "engine/services/ClientServices.h"

#include <stdexcept>

namespace Oradun::Engine::Services {
namespace {

EngineContext& Require(EngineContext* ctx) {
    if (!ctx) throw std::logic_error("client services need an engine context");
    return *ctx;
}

// Levels other than Error and Warning become plain log lines.
ELogType ToLogType(LogLevel level) {
    switch (level) {
        case LogLevel::Error:
            return ELogType::Error;
        case LogLevel::Warning:
            return ELogType::Warning;
        default:
            return ELogType::Log;
    }
}

}  // namespace

ClientServices& ClientServices::Install(Config config) {
    // Emplace refuses a second one.
    return Require(config.context).Emplace<ClientServices>(Key{}, std::move(config));
}

ClientServices::ClientServices(Key, Config config)
    : m_context(Require(config.context)),
      m_folders(AppFolders::Resolve(config.root)),
      m_log([log = &m_context.Log()](LogLevel level, std::string_view line) {
          // The sink holds the log's address and not this object, so copies handed to the services
          // depend only on the context.
          log->Write(ToLogType(level), line);
      }),
      m_settings(std::make_unique<SettingsStore>(m_folders.config, m_log)),
      m_protected(std::make_unique<ProtectedStorage>(m_folders.data, m_log)),
      m_remote(m_log),
      m_http(std::make_unique<HttpClient>(m_log)),
      m_system(SystemInfo::Detect(config.applicationId, config.applicationVersion, m_folders.data)) {
    // Hooked up last because Poll needs the HTTP client to exist.
    m_pump = m_context.Loop().AddPhaseHook(EFramePhase::LoaderCompletions, [this] { Poll(); });
}

ClientServices::~ClientServices() {
    // Unhooked before any member goes, so no frame can poll a dying client.
    m_pump.Reset();
}

ClientServices* ClientServices::TryCurrent() {
    EngineContext* ctx = EngineContext::TryCurrent();
    return ctx ? ctx->FindModule<ClientServices>() : nullptr;
}

ClientServices& ClientServices::Current() {
    ClientServices* s = TryCurrent();
    if (!s) throw std::logic_error("no client is running on this thread");
    return *s;
}

}  // namespace Oradun::Engine::Services
