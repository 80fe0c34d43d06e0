#pragma once

#include <cstdint>
#include <memory>

#include "model/server/Benchmark.h"

namespace MMO::Network {

class IServerApplication;

// Settings of one server.
struct ServerConfig {
    int32_t m_port = 0;  // 0 picks a free port (tests)
    std::shared_ptr<IServerApplication> m_application;
    int32_t m_maxClients = 0;
    std::shared_ptr<Benchmark> m_benchmark = std::make_shared<Benchmark>();
};

}  // namespace MMO::Network
