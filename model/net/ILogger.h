#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace MMO::Common::Utils {

// Arguments of the *Format calls, already turned into text.
using LogArgs = std::vector<std::string>;

// The network layer's logger; the application supplies it through NetConfig.
// The *Format forms take composite format strings with numbered placeholders
// ("{0}", "{1}"); Compose() expands them for implementations.
class ILogger {
public:
    virtual ~ILogger() = default;

    virtual void Info(const std::string& message) = 0;
    virtual void InfoFormat(const std::string& str, const LogArgs& args) = 0;
    virtual void Error(const std::string& message) = 0;
    virtual void ErrorFormat(const std::string& str, const LogArgs& args) = 0;
    virtual void Warn(const std::string& msg) = 0;
    virtual void WarnFormat(const std::string& str, const LogArgs& args) = 0;

    // Expands "{n}" (with optional ",width" and ":format" parts, which are
    // ignored) to args[n] and "{{" / "}}" to braces. A placeholder that does
    // not parse or names a missing argument is kept as it stands.
    static std::string Compose(std::string_view format, const LogArgs& args);
};

}  // namespace MMO::Common::Utils
