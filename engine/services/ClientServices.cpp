#include "engine/services/ClientServices.h"

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace Oradun::Engine::Services {
namespace {

// Which services belong to which context: the context names the running
// client, this finds its services. Holds no client state itself.
struct Registry {
    std::mutex mutex;
    std::unordered_map<const EngineContext*, ClientServices*> byContext;
};

Registry& Contexts() {
    static Registry r;
    return r;
}

EngineContext& Require(EngineContext* ctx) {
    if (!ctx) throw std::logic_error("client services need an engine context");
    return *ctx;
}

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

ClientServices::ClientServices(Config config)
    : m_context(Require(config.context)),
      m_folders(AppFolders::Resolve(config.root)),
      m_log([log = &m_context.Log()](LogLevel level, std::string_view line) {
          log->Write(ToLogType(level), line);
      }),
      m_settings(std::make_unique<SettingsStore>(m_folders.config, m_log)),
      m_protected(std::make_unique<ProtectedStorage>(m_folders.data, m_log)),
      m_remote(m_log),
      m_http(std::make_unique<HttpClient>(m_log)),
      m_system(SystemInfo::Detect(config.applicationId, config.applicationVersion, m_folders.data)) {
    {
        std::lock_guard lock(Contexts().mutex);
        if (!Contexts().byContext.emplace(&m_context, this).second)
            throw std::logic_error("the engine context has client services already");
    }
    m_pump = m_context.Loop().AddPhaseHook(EFramePhase::LoaderCompletions, [this] { Poll(); });
}

ClientServices::~ClientServices() {
    m_pump.Reset();
    {
        std::lock_guard lock(Contexts().mutex);
        Contexts().byContext.erase(&m_context);
    }
    while (!m_slots.empty()) m_slots.pop_back();
}

ClientServices* ClientServices::TryCurrent() {
    EngineContext* ctx = EngineContext::TryCurrent();
    if (!ctx) return nullptr;
    std::lock_guard lock(Contexts().mutex);
    auto it = Contexts().byContext.find(ctx);
    return it == Contexts().byContext.end() ? nullptr : it->second;
}

ClientServices& ClientServices::Current() {
    ClientServices* s = TryCurrent();
    if (!s) throw std::logic_error("no client is running on this thread");
    return *s;
}

}  // namespace Oradun::Engine::Services
