/*
 * Ties a log limiter to one engine context through a shared Target, which the limiter's clock and
 * sink each hold. When the context's PeerLog ends, it clears the context pointer under the mutex;
 * from then on the clock repeats its last time and the sink drops its lines.
 */
#include "client/PeerLog.h"

#include <mutex>

#include "engine/core/EngineContext.h"

namespace MMO::Client::Vantor {

using MMO::Network::LogLevel;
using Oradun::Engine::ELogType;

// What the limiter's clock and sink reach; cleared when the context's
// limiter ends, since a transport peer may hold the limiter longer.
struct PeerLog::Target {
    // Recursive, so a thread already writing through the sink can enter the clock or the sink
    // again without deadlock.
    std::recursive_mutex mutex;
    Oradun::Engine::EngineContext* ctx = nullptr;
    uint64_t lastMs = 0;  // the clock once the context is gone
};

PeerLog::PeerLog(Oradun::Engine::EngineContext& ctx) : m_ctx(ctx), m_target(std::make_shared<Target>()) {
    m_target->ctx = &ctx;
    auto clock = [target = m_target]() -> uint64_t {
        std::lock_guard lock(target->mutex);
        if (target->ctx)
            target->lastMs =
                static_cast<uint64_t>(target->ctx->Clock().RealTimeSinceStartupDouble() * 1000.0);
        return target->lastMs;
    };
    auto sink = [target = m_target](LogLevel level, const std::string& line) {
        std::lock_guard lock(target->mutex);
        if (!target->ctx) return;
        const ELogType type = level == LogLevel::Error  ? ELogType::Error
                              : level == LogLevel::Warn ? ELogType::Warning
                                                        : ELogType::Log;
        target->ctx->Log().Write(type, line);
    };
    m_limiter = std::make_shared<MMO::Network::LogLimiter>(std::move(clock), std::move(sink));
}

PeerLog::~PeerLog() {
    // Must come before ctx is cleared, because the sink discards the summaries once it is null.
    m_limiter->FlushAll();
    std::lock_guard lock(m_target->mutex);
    m_target->ctx = nullptr;
}

PeerLog& PeerLog::Of(Oradun::Engine::EngineContext& ctx) {
    return ctx.Module<PeerLog>();
}

void PeerLog::FlushAllOf(Oradun::Engine::EngineContext& ctx) {
    if (auto* log = ctx.FindModule<PeerLog>()) log->FlushAll();
}

void PeerLog::Exception(std::string_view source, const std::exception& e, std::string_view where) {
    // An admitted exception goes straight to the engine log, not through the sink.
    if (m_limiter->Admit(LogLevel::Error, source, where)) m_ctx.Log().LogException(e, where);
}

}  // namespace MMO::Client::Vantor
