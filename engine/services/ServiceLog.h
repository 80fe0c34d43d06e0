#pragma once
// Where the services report. A sink receives a level and a finished line;
// the default sink writes to stderr. Secrets never reach a sink: callers
// name the key, never the value.
#include <functional>
#include <string_view>

namespace Oradun::Engine::Services {

enum class LogLevel { Log, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Writes "[level] line" to stderr.
void StderrSink(LogLevel level, std::string_view line);

// Calls sink when set, StderrSink otherwise; a throwing sink is ignored so
// that reporting never breaks the caller.
void Report(const LogSink& sink, LogLevel level, std::string_view line);

}  // namespace Oradun::Engine::Services
