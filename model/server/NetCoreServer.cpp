/*
 * Keeps one process-wide configuration pointer behind a mutex and starts contexts; the lock guards
 * the pointer, not the fields of the shared ServerConfig.
 */
#include "model/server/NetCoreServer.h"

#include <mutex>

#include "model/server/ServerContext.h"

namespace MMO::Network {
namespace {

std::mutex& ConfigMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<ServerConfig>& StoredConfig() {
    static std::shared_ptr<ServerConfig> config;
    return config;
}

}  // namespace

std::shared_ptr<INetworkContext> NetCoreServer::StartServer(std::shared_ptr<ServerConfig> config) {
    // Copied here and moved below, so store and context share one object; a null stays null here,
    // while Init makes its own defaults.
    SetConfig(config);
    auto context = std::make_shared<Context::ServerContext>();
    context->Init(std::move(config));
    return context;
}

std::shared_ptr<ServerConfig> NetCoreServer::Config() {
    std::lock_guard lock(ConfigMutex());
    // The returned copy is made before the lock is released.
    return StoredConfig();
}

void NetCoreServer::SetConfig(std::shared_ptr<ServerConfig> config) {
    std::lock_guard lock(ConfigMutex());
    StoredConfig() = std::move(config);
}

}  // namespace MMO::Network
