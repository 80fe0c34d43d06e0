/*
 * Builds and tears down one client's context, and keeps the per-thread pointer that says which
 * context is current. Owner tokens reach the timers and routines through a shared hub that they
 * hold weakly, so a token may outlive its context. Teardown runs in a fixed order: modules, then
 * the hub, then the remaining members.
 */
#include "engine/core/EngineContext.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/TerminalText.h"

namespace Oradun::Engine {

namespace {

thread_local EngineContext* t_current = nullptr;

}  // namespace

EngineContext::EngineContext(Options options)
    : m_clock(std::move(options.time)),
      m_wall(options.wall ? std::move(options.wall) : std::make_shared<SystemWallClock>()),
      m_random(options.seed),
      m_timers(m_clock, m_log),
      m_routines(m_clock, m_log),
      m_loop(*this),
      m_hub(std::make_shared<detail::OwnerHub>()) {
    // These are plain pointers into this object, so the hub must be dropped before the members
    // they point to die.
    m_hub->routines = &m_routines;
    m_hub->timers = &m_timers;
}

EngineContext::~EngineContext() {
    // One at a time, newest first: a dying module may still look up another.
    while (!m_modules.empty()) {
        // The entry leaves the table before the object dies, so a lookup during its destructor
        // cannot return the dying module.
        std::shared_ptr<void> dying = std::move(m_modules.back().object);
        m_modules.pop_back();
        CurrentContextScope scope(*this);
        // Reset explicitly while scope is alive: locals die in reverse order, so otherwise the
        // module would die after the previous context was restored.
        dying.reset();
    }
    // Tokens that die with the routines' frames find no hub and do nothing.
    m_hub.reset();
    // Keeps TryCurrent on this thread from returning a destroyed context.
    if (t_current == this) t_current = nullptr;
}

EngineContext* EngineContext::TryCurrent() {
    return t_current;
}

EngineContext& EngineContext::Current() {
    if (!t_current) {
        std::fprintf(stderr, "no current engine context\n");
        std::abort();
    }
    return *t_current;
}

// Scopes may nest if they end in reverse order, since each puts back the pointer it found.
CurrentContextScope::CurrentContextScope(EngineContext& ctx) : m_previous(t_current) {
    t_current = &ctx;
}

CurrentContextScope::~CurrentContextScope() {
    t_current = m_previous;
}

// --- owner tokens -------------------------------------------------------------

OwnerToken::OwnerToken(EngineContext& ctx)
    : m_hub(ctx.m_hub), m_id(ctx.m_hub->nextId++), m_alive(std::make_shared<const char>('\0')) {}

OwnerToken& OwnerToken::operator=(OwnerToken&& o) noexcept {
    if (this != &o) {
        // The old id is about to be overwritten, so its timers and routines have to be stopped
        // now.
        StopAll();
        m_hub = std::move(o.m_hub);
        // Id 0 marks an empty token, so the destructor of the moved-from one does nothing.
        m_id = std::exchange(o.m_id, 0);
        m_alive = std::move(o.m_alive);
    }
    return *this;
}

OwnerToken::~OwnerToken() {
    StopAll();
}

void OwnerToken::StopAll() const {
    if (m_id == 0) return;
    if (auto hub = m_hub.lock()) {
        hub->timers->CancelOwner(m_id);
        hub->routines->StopOwner(m_id);
    }
}

// --- event listener faults --------------------------------------------------

void detail::ReportListenerFault(std::string_view label, std::exception_ptr error) {
    if (EngineContext* ctx = t_current) {
        ctx->Log().LogException(error, label);
        return;
    }
    try {
        // Rethrowing is how the type behind an exception_ptr is reached. On this path error must
        // not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Exception in %.*s: %s\n", int(label.size()), label.data(),
                     EscapeForTerminal(e.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "Exception in %.*s\n", int(label.size()), label.data());
    }
}

}  // namespace Oradun::Engine
