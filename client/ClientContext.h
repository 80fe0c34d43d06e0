#pragma once
// Everything of one running client: its engine context (clocks, loop, timers,
// log) and the client singletons the Instance() accessors reach. The current
// context is a per-thread pointer set by a Scope; switches nest. Tests run
// several clients and their servers in one process, one context each.
#include <memory>
#include <string>

#include "client/ClientEnv.h"
#include "client/ISceneLoader.h"
#include "engine/core/EngineContext.h"

namespace MMO::Client::Vantor {

class NetGame;
class Rc;
class RcClient;
class StatsServer;

// A singleton owned by the context and made by its own layer: the deleter is
// a plain function, so this library never links the layers above it.
template <class T>
using ContextOwned = std::unique_ptr<T, void (*)(T*)>;

class ClientContext {
public:
    explicit ClientContext(Oradun::Engine::EngineContext::Options options = {});
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;
    // Ends the singletons in reverse order of construction, then the engine.
    ~ClientContext();

    // The current context; throws std::logic_error (after an assertion) when
    // none is set.
    static ClientContext& Current();
    static ClientContext* TryCurrent();

    // Makes ctx (and its engine context) current until the scope ends.
    class Scope {
    public:
        explicit Scope(ClientContext& ctx);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ClientContext* m_previous;
        Oradun::Engine::CurrentContextScope m_engineScope;
    };

    Oradun::Engine::EngineContext& Engine() { return *m_engine; }
    ClientEnv& Env() { return m_env; }

    // Scene loading ("Start" after every lost reception connection). Not
    // owned; null keeps the built-in one, which records the last name.
    ISceneLoader& SceneLoader() { return m_sceneLoader ? *m_sceneLoader : m_recordingLoader; }
    void SetSceneLoader(ISceneLoader* loader) { m_sceneLoader = loader; }
    const RecordingSceneLoader& BuiltInSceneLoader() const { return m_recordingLoader; }

    // Runs one frame of dt game seconds on the engine loop inside a Scope.
    void Frame(float dt);

    // The client singletons. Each is made by its own Instance() on first use.
    ContextOwned<RcClient>& RcClientSlot() { return m_rcClient; }
    // The newest account cache (Rc::Instance), owned by the RcClient.
    Rc*& NewestRcSlot() { return m_newestRc; }
    // The current game-server connection (NetGame::Instance): not owned, the
    // game singleton owns it; each NetGame made in this context's engine
    // sets it and clears it when it ends.
    NetGame*& NetGameSlot() { return m_netGame; }

    // The app's entry object pumps the connections: made after this is set,
    // they start no timed pump of their own (tests and tools that run no
    // entry object leave it off).
    void SetPumpedByEntry(bool on) { m_pumpedByEntry = on; }
    bool PumpedByEntry() const { return m_pumpedByEntry; }
    // The newest stats connection (StatsServer::Instance), owned by its maker.
    StatsServer*& NewestStatsSlot() { return m_newestStats; }

private:
    std::unique_ptr<Oradun::Engine::EngineContext> m_engine;
    ClientEnv m_env;
    RecordingSceneLoader m_recordingLoader;
    ISceneLoader* m_sceneLoader = nullptr;
    ContextOwned<RcClient> m_rcClient{nullptr, nullptr};
    Rc* m_newestRc = nullptr;
    NetGame* m_netGame = nullptr;
    bool m_pumpedByEntry = false;
    StatsServer* m_newestStats = nullptr;
};

}  // namespace MMO::Client::Vantor
