#include "roboclient/shell/ClientLinks.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "app/entry/Connections.h"
#include "app/game/Game.h"
#include "client/ClientContext.h"
#include "client/game/NetGame.h"
#include "client/reception/RcClient.h"
#include "client/reception/StatsServer.h"
#include "engine/services/ClientServices.h"
#include "roboclient/shell/BattleComponents.h"
#include "roboclient/shell/RcAccountView.h"

using MMO::Client::Vantor::ClientContext;
using MMO::Client::Vantor::NetGame;
using MMO::Client::Vantor::RcClient;
using MMO::Client::Vantor::StatsServer;

namespace {

// Each call runs in the client's scope: what a pump hands over may reach the
// client's Instance() accessors.
class ReceptionConnection final : public IReceptionConnection {
public:
    explicit ReceptionConnection(ClientContext& client) : m_client(client) {}
    void OnUpdate() override {
        ClientContext::Scope scope(m_client);
        RcClient::Instance().OnUpdate();
    }
    void Disconnect() override {
        ClientContext::Scope scope(m_client);
        RcClient::Instance().Disconnect();
    }
    void OnApplicationQuit() override {
        ClientContext::Scope scope(m_client);
        RcClient::Instance().OnApplicationQuit();
    }

private:
    ClientContext& m_client;
};

// The client's current NetGame, looked up at every call: a battle's
// connection comes and goes between pumps.
class GameConnection final : public IGameConnection {
public:
    explicit GameConnection(ClientContext& client) : m_client(client) {}
    bool Exists() const { return m_client.NetGameSlot() != nullptr; }
    void OnUpdate() override {
        Call([](NetGame& g) { g.OnUpdate(); });
    }
    void Disconnect() override {
        Call([](NetGame& g) { g.Disconnect(); });
    }
    void OnApplicationQuit() override {
        Call([](NetGame& g) { g.OnApplicationQuit(); });
    }

private:
    template <class F>
    void Call(F f) {
        ClientContext::Scope scope(m_client);
        if (NetGame* game = m_client.NetGameSlot()) f(*game);
    }
    ClientContext& m_client;
};

// The client's newest stats connection, made by the start screen once the
// remote settings named the server; looked up at every call.
class StatsConnection final : public IStatsConnection {
public:
    explicit StatsConnection(ClientContext& client) : m_client(client) {}
    bool Exists() const { return m_client.NewestStatsSlot() != nullptr; }
    void OnUpdate() override {
        ClientContext::Scope scope(m_client);
        if (StatsServer* stats = m_client.NewestStatsSlot()) stats->OnUpdate();
    }

private:
    ClientContext& m_client;
};

// What the links own, kept with the client's services.
struct LinkState {
    explicit LinkState(Oradun::Engine::Services::ClientServices&) {}
    std::unique_ptr<ReceptionConnection> reception;
    std::unique_ptr<GameConnection> game;
    std::unique_ptr<StatsConnection> stats;
};

}  // namespace

void ClientLinks::Install(ClientContext& client, Oradun::Engine::Services::ClientServices& services) {
    if (&services.Context() != &client.Engine())
        throw std::logic_error("ClientLinks: the services belong to another client");
    auto& state = services.Get<LinkState>();
    state.reception = std::make_unique<ReceptionConnection>(client);
    state.game = std::make_unique<GameConnection>(client);
    state.stats = std::make_unique<StatsConnection>(client);

    auto& links = services.Get<AppLinks>();
    links.reception = [r = state.reception.get()]() -> IReceptionConnection* { return r; };
    links.game = [g = state.game.get()]() -> IGameConnection* { return g->Exists() ? g : nullptr; };
    links.stats = [st = state.stats.get()]() -> IStatsConnection* { return st->Exists() ? st : nullptr; };
    // Start-up step 6: the client's game singleton, made in its context,
    // with the battle's inventories.
    links.createGame = [&client] {
        ClientContext::Scope scope(client);
        Core::Game::Instance();
        InstallBattleInventory(client.Engine());
    };
    links.registerProfilingHooks = [&client] {
        client.Env().RegisterProfileCallbacks([](const std::string&) {}, [] {});
    };
    services.Get<AccountLink>().view = std::make_shared<RcAccountView>(client);
}
