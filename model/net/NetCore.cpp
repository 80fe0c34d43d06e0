#include "model/net/NetCore.h"

#include <mutex>

namespace MMO::Network {
namespace {

class NullLogger final : public MMO::Common::Utils::ILogger {
public:
    void Info(const std::string&) override {}
    void InfoFormat(const std::string&, const MMO::Common::Utils::LogArgs&) override {}
    void Error(const std::string&) override {}
    void ErrorFormat(const std::string&, const MMO::Common::Utils::LogArgs&) override {}
    void Warn(const std::string&) override {}
    void WarnFormat(const std::string&, const MMO::Common::Utils::LogArgs&) override {}
};

// The settings are read from the network threads as well; a lock keeps a
// second InitLibriry (tests do that) from racing with them.
std::mutex& ConfigMutex() {
    static std::mutex m;
    return m;
}

NetConfig& StoredConfig() {
    static NetConfig config;
    return config;
}

}  // namespace

void NetCore::InitLibriry(NetConfig netConfig) {
    std::lock_guard lock(ConfigMutex());
    StoredConfig() = std::move(netConfig);
}

NetConfig NetCore::Config() {
    std::lock_guard lock(ConfigMutex());
    return StoredConfig();
}

std::shared_ptr<MMO::Common::Utils::ILogger> NetCore::Log() {
    static const auto nullLogger = std::make_shared<NullLogger>();
    std::lock_guard lock(ConfigMutex());
    if (StoredConfig().m_logger) return StoredConfig().m_logger;
    return nullLogger;
}

}  // namespace MMO::Network
