#pragma once
// One running client: the owner of its engine context, which is the one
// context of the client. The client singletons the Instance() accessors
// reach live in that context's module table (ClientState), next to the
// scene, the services and every other module, so a client's state and
// services are all reached through its engine context. ClientContext adds no
// current pointer of its own: Current() is the client whose engine context
// is current, and a Scope makes that engine context current. Tests run
// several clients and their servers in one process, one context each.
#include <memory>
#include <string>

#include "client/ClientEnv.h"
#include "engine/core/EngineContext.h"

namespace MMO::Client::Vantor {

class ClientContext;
class NetGame;
class Rc;
class RcClient;
class StatsServer;

// A singleton owned by the context and made by its own layer: the deleter is
// a plain function, so this library never links the layers above it.
template <class T>
using ContextOwned = std::unique_ptr<T, void (*)(T*)>;

// The client layer's module of an engine context: the client singletons'
// slots. Made with the ClientContext that owns the engine context.
struct ClientState {
    // The ClientContext owning the engine context; null while it ends.
    ClientContext* owner = nullptr;
    ClientEnv env;
    ContextOwned<RcClient> rcClient{nullptr, nullptr};
    Rc* newestRc = nullptr;
    NetGame* netGame = nullptr;
    StatsServer* newestStats = nullptr;
};

class ClientContext {
public:
    explicit ClientContext(Oradun::Engine::EngineContext::Options options = {});
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;
    // Ends the reception client first, then the engine context with its
    // modules, newest first.
    ~ClientContext();

    // The client owning the current engine context; throws std::logic_error
    // (after an assertion) when there is none.
    static ClientContext& Current();
    static ClientContext* TryCurrent();

    // Makes ctx's engine context current until the scope ends; switches nest.
    class Scope {
    public:
        explicit Scope(ClientContext& ctx) : m_engineScope(ctx.Engine()) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Oradun::Engine::CurrentContextScope m_engineScope;
    };

    Oradun::Engine::EngineContext& Engine() { return *m_engine; }
    ClientState& State() { return *m_state; }
    ClientEnv& Env() { return m_state->env; }

    // Runs one frame of dt game seconds on the engine loop inside a Scope.
    void Frame(float dt);

    // The client singletons. Each is made by its own Instance() on first use.
    ContextOwned<RcClient>& RcClientSlot() { return m_state->rcClient; }
    // The newest account cache (Rc::Instance), owned by the RcClient.
    Rc*& NewestRcSlot() { return m_state->newestRc; }
    // The current game-server connection (NetGame::Instance): not owned, the
    // game singleton owns it; each NetGame made in this context's engine
    // sets it and clears it when it ends.
    NetGame*& NetGameSlot() { return m_state->netGame; }

    // The newest stats connection (StatsServer::Instance), owned by its maker.
    StatsServer*& NewestStatsSlot() { return m_state->newestStats; }

private:
    std::unique_ptr<Oradun::Engine::EngineContext> m_engine;
    ClientState* m_state;
};

}  // namespace MMO::Client::Vantor
