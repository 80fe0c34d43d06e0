#include "engine/services/ClientServices.h"

#include <stdexcept>

namespace Engine::Services {
namespace {
// The client whose frame runs on this thread; set by Scope only.
thread_local ClientServices* t_current = nullptr;
}  // namespace

ClientServices::ClientServices(Config config)
    : m_folders(AppFolders::Resolve(config.root)),
      m_log(std::move(config.log)),
      m_settings(std::make_unique<SettingsStore>(m_folders.config, m_log)),
      m_protected(std::make_unique<ProtectedStorage>(m_folders.data, m_log)),
      m_remote(m_log),
      m_http(std::make_unique<HttpClient>(m_log)),
      m_system(SystemInfo::Detect(config.applicationId, config.applicationVersion, m_folders.data)) {}

ClientServices::~ClientServices() {
    while (!m_slots.empty()) m_slots.pop_back();
}

ClientServices& ClientServices::Current() {
    if (!t_current) throw std::logic_error("no client is running on this thread");
    return *t_current;
}

ClientServices* ClientServices::TryCurrent() {
    return t_current;
}

ClientServices::Scope::Scope(ClientServices& services) : m_previous(t_current) {
    t_current = &services;
}

ClientServices::Scope::~Scope() {
    t_current = m_previous;
}

}  // namespace Engine::Services
