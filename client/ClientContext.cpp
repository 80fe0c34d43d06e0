#include "client/ClientContext.h"

#include <cassert>
#include <stdexcept>

namespace MMO::Client::Vantor {

namespace {
thread_local ClientContext* t_current = nullptr;
}

ClientContext::ClientContext(Oradun::Engine::EngineContext::Options options)
    : m_engine(std::make_unique<Oradun::Engine::EngineContext>(std::move(options))) {}

ClientContext::~ClientContext() {
    Scope scope(*this);  // singletons may log or reach Instance() while ending
    m_rcClient.reset();
}

ClientContext* ClientContext::TryCurrent() {
    return t_current;
}

ClientContext& ClientContext::Current() {
    assert(t_current && "no client context is current");
    if (!t_current) throw std::logic_error("No client context is current.");
    return *t_current;
}

ClientContext::Scope::Scope(ClientContext& ctx) : m_previous(t_current), m_engineScope(ctx.Engine()) {
    t_current = &ctx;
}

ClientContext::Scope::~Scope() {
    t_current = m_previous;
}

void ClientContext::Frame(float dt) {
    Scope scope(*this);
    m_engine->Loop().Step(dt);
}

ClientEnv& ClientEnv::Instance() {
    return ClientContext::Current().Env();
}

}  // namespace MMO::Client::Vantor
