/*
 * Builds an engine context, records this client as owner in that context's ClientState module, and
 * finds the current client by walking back from the current engine context to that owner. m_state
 * points into a module of m_engine, so it is valid only as long as the engine context is.
 */
#include "client/ClientContext.h"

#include <cassert>
#include <stdexcept>

namespace MMO::Client::Vantor {

ClientContext::ClientContext(Oradun::Engine::EngineContext::Options options)
    : m_engine(std::make_unique<Oradun::Engine::EngineContext>(std::move(options))),
      m_state(&m_engine->Module<ClientState>()) {
    m_state->owner = this;
}

ClientContext::~ClientContext() {
    {
        Scope scope(*this);  // singletons may log or reach Instance() while ending
        m_state->rcClient.reset();
    }
    // The modules end with no client around them: Current() finds none.
    m_state->owner = nullptr;
    m_engine.reset();
}

ClientContext* ClientContext::TryCurrent() {
    Oradun::Engine::EngineContext* engine = Oradun::Engine::EngineContext::TryCurrent();
    ClientState* state = engine ? engine->FindModule<ClientState>() : nullptr;
    return state ? state->owner : nullptr;
}

ClientContext& ClientContext::Current() {
    ClientContext* current = TryCurrent();
    assert(current && "no client context is current");
    // Reached where assert is compiled out (NDEBUG), so callers get an exception instead of a null
    // dereference.
    if (!current) throw std::logic_error("No client context is current.");
    return *current;
}

void ClientContext::Frame(float dt) {
    Scope scope(*this);
    m_engine->Loop().Step(dt);
}

ClientEnv& ClientEnv::Instance() {
    return ClientContext::Current().Env();
}

}  // namespace MMO::Client::Vantor
