/*
 * Funnels two logger interfaces of the network layer into one Write, which picks the target for
 * each call: the current client's log if the calling thread has one, else a rate-limited stderr.
 * The transport hook flattens its levels, while the other logger keeps them.
 */
#include "app/entry/NetLoger.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/core/EngineContext.h"
#include "engine/core/TerminalText.h"
#include "model/net/LogLimiter.h"

namespace {

using Oradun::Engine::ELogType;

// Lines of the network thread, where no client is current, reach the
// console directly: held like a client's log (a few a second per level, then
// the suppressed count) and escaped, since a peer can cause them.
struct ConsoleLines {
    MMO::Network::LogLimiter limiter{{}, [](MMO::Network::LogLevel, const std::string& line) {
                                         std::fprintf(stderr, "%s\n",
                                                      Oradun::Engine::EscapeForTerminal(line).c_str());
                                     }};
    ~ConsoleLines() { limiter.FlushAll(); }  // the last count before the process ends
};

MMO::Network::LogLimiter& ConsoleLimiter() {
    // Built on first use, which the language makes safe between threads, and destroyed at normal
    // process exit, when the pending counts are flushed.
    static ConsoleLines lines;
    return lines.limiter;
}

void Write(ELogType type, const std::string& text) {
    if (auto* ctx = Oradun::Engine::EngineContext::TryCurrent()) {
        ctx->Log().Write(type, text);
        return;
    }
    auto& limiter = ConsoleLimiter();
    // No timer flushes the limiter here, so each new line does it first; a count pending after the
    // last line waits for the destructor.
    limiter.Flush();
    // The limiter is given Info for every line; the engine level travels only as a name beside the
    // text.
    limiter.Write(MMO::Network::LogLevel::Info, "network thread", EnumName(type), text);
}

std::once_flag g_installOnce;
std::unique_ptr<NetLoger> g_installed;

}  // namespace

std::string NetLoger::Line(ENetLogLevel level, const std::string& format,
                           const MMO::Common::Utils::LogArgs& args) {
    return "NET:" + std::string(EnumName(level)) + ":" + MMO::Common::Utils::ILogger::Compose(format, args);
}

void NetLoger::WriteNet(ENetLogLevel level, const std::string& format,
                        const MMO::Common::Utils::LogArgs& args) {
    // The transport's level survives only in the text. An Error from here is a plain Log entry,
    // for which CapturedLog adds no stack.
    Write(ELogType::Log, Line(level, format, args));
}

void NetLoger::Install() {
    // Concurrent callers wait until the first has finished. If creation throws, the flag stays
    // unset and the next call tries again.
    std::call_once(g_installOnce, [] { g_installed = std::make_unique<NetLoger>(); });
}

NetLoger* NetLoger::Installed() {
    return g_installed.get();
}

using MMO::Common::Utils::ILogger;
using MMO::Common::Utils::LogArgs;

// The plain forms pass the message through untouched, so text that merely looks like a format is
// not expanded; only the Format forms go through Compose.
void VantorNetLogger::Info(const std::string& message) {
    Write(ELogType::Log, message);
}
void VantorNetLogger::InfoFormat(const std::string& str, const LogArgs& args) {
    Write(ELogType::Log, ILogger::Compose(str, args));
}
void VantorNetLogger::Error(const std::string& message) {
    Write(ELogType::Error, message);
}
void VantorNetLogger::ErrorFormat(const std::string& str, const LogArgs& args) {
    Write(ELogType::Error, ILogger::Compose(str, args));
}
void VantorNetLogger::Warn(const std::string& msg) {
    Write(ELogType::Warning, msg);
}
void VantorNetLogger::WarnFormat(const std::string& str, const LogArgs& args) {
    Write(ELogType::Warning, ILogger::Compose(str, args));
}
