#pragma once
// The one limiter of a client's engine context for every line a server can
// make it write (bad events, unexpected or failing answers, frame errors):
// the reception, game-server and stats connections and their transport peers
// all count against it, so a flood costs a few lines a second and one
// "N similar lines suppressed" line, in the log and on the console alike.
// Made on first use as a module of the engine context; it writes to that
// context's log on the context's real-time clock, and the summaries still
// held back when it ends (or at FlushAll, before the log is saved).
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "model/net/LogLimiter.h"

namespace Oradun::Engine {
class EngineContext;
}

namespace MMO::Client::Vantor {

class PeerLog {
public:
    explicit PeerLog(Oradun::Engine::EngineContext& ctx);
    ~PeerLog();
    PeerLog(const PeerLog&) = delete;
    PeerLog& operator=(const PeerLog&) = delete;

    // The context's limiter, made on first use.
    static PeerLog& Of(Oradun::Engine::EngineContext& ctx);
    // Writes the held-back summaries of ctx's limiter when it has one.
    static void FlushAllOf(Oradun::Engine::EngineContext& ctx);

    // Shared with the transport peers, which may outlive the context; once
    // the context is gone their lines are dropped.
    const std::shared_ptr<MMO::Network::LogLimiter>& Limiter() const { return m_limiter; }

    bool Error(std::string_view source, std::string_view kind, const std::string& line) {
        return m_limiter->Error(source, kind, line);
    }
    bool Warn(std::string_view source, std::string_view kind, const std::string& line) {
        return m_limiter->Warn(source, kind, line);
    }
    bool Admit(std::string_view source, std::string_view kind) {
        return m_limiter->Admit(MMO::Network::LogLevel::Error, source, kind);
    }
    // The engine log's exception line (message, where and the type's name),
    // counted per source and where.
    void Exception(std::string_view source, const std::exception& e, std::string_view where);

    void Flush() { m_limiter->Flush(); }
    void FlushAll() { m_limiter->FlushAll(); }

private:
    struct Target;
    Oradun::Engine::EngineContext& m_ctx;
    std::shared_ptr<Target> m_target;
    std::shared_ptr<MMO::Network::LogLimiter> m_limiter;
};

}  // namespace MMO::Client::Vantor
