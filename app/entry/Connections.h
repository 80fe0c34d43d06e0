#pragma once
// What the entry object drives of the three server connections. The
// reception client, the stats connection and the game singleton's
// game-server connection implement these; a null pointer is a connection
// that does not exist (yet).
#include <functional>
#include <memory>
#include <string>

namespace Oradun::Engine::Services {
class ClientServices;
}

class IReceptionConnection {
public:
    virtual ~IReceptionConnection() = default;
    // Services the transport and handles what arrived.
    virtual void OnUpdate() = 0;
    virtual void Disconnect() = 0;
    // Stops the transport.
    virtual void OnApplicationQuit() = 0;
};

class IStatsConnection {
public:
    virtual ~IStatsConnection() = default;
    virtual void OnUpdate() = 0;
};

class IGameConnection {
public:
    virtual ~IGameConnection() = default;
    virtual void OnUpdate() = 0;
    virtual void Disconnect() = 0;
    virtual void OnApplicationQuit() = 0;
};

// The running client's connections and the hooks of start-up that belong
// to layers not linked here.
class AppLinks {
public:
    explicit AppLinks(Oradun::Engine::Services::ClientServices&) {}
    static AppLinks& Instance();

    // RcClient.Instance.
    std::function<IReceptionConnection*()> reception;
    // StatsServer.Instance; null when no stats connection object exists.
    std::function<IStatsConnection*()> stats;
    // The game singleton's game-server connection; null without one.
    std::function<IGameConnection*()> game;
    // Creates the game singleton (start-up step 6).
    std::function<void()> createGame;
    // The profiling hooks of the client peers (start-up step 5).
    std::function<void()> registerProfilingHooks;
    // The country lookup's address when set (command line, tests); else the
    // remote setting "IpLocationUrl", else the built-in default.
    std::string ipLocationUrl;
    // Test seam: called before each start-up step (2..15) and may throw.
    std::function<void(int step)> beforeStep;
};
