#pragma once
// A battle connection's listener for the benchmarks that drive a game
// without a server: it hears everything and says nothing.
#include <string>

#include "client/game/IGameListener.h"

namespace RcBench {

class QuietGameListener : public MMO::Client::Vantor::IGameListener {
public:
    void LogDebug(MMO::Client::Vantor::NetGame&, const std::string&) override {}
    void LogError(MMO::Client::Vantor::NetGame&, const std::string&) override {}
    void OnConnect(MMO::Client::Vantor::NetGame&) override {}
    void OnDisconnect(MMO::Client::Vantor::NetGame&, MMO::Network::StatusCode) override {}
};

}  // namespace RcBench
